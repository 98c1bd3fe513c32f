#pragma once
// TControl: a visual component placed in a parent window. It keeps its bounds,
// parent, caption, colour, font, cursor, hint and enabled/visible state and
// reaches the screen only through its host (vesket/platform/host.h): invalidating a
// rectangle, changing the cursor, timers, the cursor position, and a canvas.
// The host calls the virtual methods below when the window system reports a
// paint, a mouse event or a hint request.
//
// Parent* properties: while ParentColor (ParentFont, ParentShowHint) is true,
// the control takes Color (Font, ShowHint) from its parent and follows it when
// the parent's value changes; setting the property itself clears the flag.

#include "vesket/platform/canvas.h"
#include "vesket/platform/component.h"
#include "vesket/platform/controltypes.h"
#include "vesket/platform/graphics.h"
#include "vesket/platform/host.h"
#include "vesket/platform/types.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vesket {

class TWinControl;
class TFixedDevice;

class TControl : public TComponent {
public:
  explicit TControl(TComponent *AOwner = nullptr);
  ~TControl() override;

  // Placement, in the parent's client coordinates.
  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetLeft(int value) { SetBounds(value, FTop, FWidth, FHeight); }
  void SetTop(int value) { SetBounds(FLeft, value, FWidth, FHeight); }
  void SetWidth(int value) { SetBounds(FLeft, FTop, value, FHeight); }
  void SetHeight(int value) { SetBounds(FLeft, FTop, FWidth, value); }
  // Moves and sizes the control; a change repaints the old and the new place.
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  TRect BoundsRect() const { return Rect(FLeft, FTop, FLeft + FWidth, FTop + FHeight); }
  TRect ClientRect() const { return Rect(0, 0, FWidth, FHeight); }
  int ClientWidth() const { return FWidth; }
  int ClientHeight() const { return FHeight; }

  TWinControl *Parent() const { return FParent; }
  void SetParent(TWinControl *AParent);

  // The host that shows this control, or none (nothing reaches a screen then).
  THost *Host() const { return FHost; }
  virtual void SetHost(THost *AHost);

  const std::string &Caption() const { return FCaption; }
  void SetCaption(const std::string &value); // repaints when it changes

  TColor Color() const { return FColor; }
  void SetColor(TColor value); // clears ParentColor, repaints when it changes
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool value);

  const TFont &Font() const { return FFont; }
  void SetFont(const TFont &value); // clears ParentFont, repaints when it changes
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool value);

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool value);

  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign value);

  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor value);

  const std::string &Hint() const { return FHint; }
  void SetHint(const std::string &value) { FHint = value; }
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool value); // clears ParentShowHint
  bool ParentShowHint() const { return FParentShowHint; }
  void SetParentShowHint(bool value);

  // Stored only: this library has no drag and drop and no popup menus. The
  // referenced component is forgotten when it is destroyed.
  TCursor DragCursor() const { return FDragCursor; }
  void SetDragCursor(TCursor value) { FDragCursor = value; }
  TDragMode DragMode() const { return FDragMode; }
  void SetDragMode(TDragMode value) { FDragMode = value; }
  TComponent *PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TComponent *value);

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  TDragDropEvent OnDragDrop;   // never raised
  TDragOverEvent OnDragOver;   // never raised
  TEndDragEvent OnEndDrag;     // never raised
  TStartDragEvent OnStartDrag; // never raised

  // Has the whole control repainted (only when it is visible and has a parent).
  void Invalidate();

  // The canvas: while painting, the one the host paints on; otherwise the host's
  // measuring canvas, or for a control without a host one of fixed metrics.
  TCanvas &Canvas();
  bool Painting() const { return FPaintCanvas != nullptr; }

  TPoint ClientToScreen(TPoint p) const;
  TPoint ScreenToClient(TPoint p) const;
  // The mouse cursor in screen coordinates (the origin without a host).
  TPoint CursorPos() const;

  // Entry points for the host.
  // Paints the control on canvas (calls Paint with Canvas() being canvas).
  // area, when not empty, is the part of the client area the paint must
  // cover, as rectangles (the host clips to them); a control may leave the
  // rest undrawn.
  void HostPaint(TCanvas &canvas, std::vector<TRect> area = {});
  // While painting: the part of the client area the paint must cover, or
  // none when it is all of it.
  const std::vector<TRect> &PaintArea() const { return FPaintArea; }
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y); // raises OnMouseDown
  virtual void MouseMove(TShiftState Shift, int X, int Y);                      // raises OnMouseMove
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);   // raises OnMouseUp
  virtual void Click();                                                         // raises OnClick
  virtual void DblClick();                                                      // raises OnDblClick
  // The mouse entered or left the control: the parent hears of it.
  virtual void MouseEnter();
  virtual void MouseLeave();
  // A hint request; the base leaves it as the host filled it in and returns 0.
  virtual int HintShow(THintInfo &HintInfo);

  // The values a Parent* property follows.
  void ParentColorChanged();
  void ParentFontChanged();
  void ParentShowHintChanged();

  void Notification(TComponent *AComponent, TOperation Operation) override;

protected:
  virtual void Paint() {}
  // Repaints the given client rectangle (erase: background first); nothing
  // without a parent or a host, or while invisible.
  void InvalidateClientRect(const TRect &r, bool erase);
  // The font, colour or caption changed (after the change; the base repaints).
  virtual void FontChanged();
  virtual void ColorChanged();
  virtual void TextChanged();
  virtual void ShowHintChanged() {}
  // Sets the font without touching ParentFont.
  void AssignFont(const TFont &value);

private:
  friend class TWinControl;
  TWinControl *FParent = nullptr;
  THost *FHost = nullptr;
  int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  std::string FCaption;
  TColor FColor = clWindow;
  bool FParentColor = true;
  TFont FFont;
  bool FParentFont = true;
  bool FEnabled = true;
  bool FVisible = true;
  TAlign FAlign = alNone;
  TCursor FCursor = crDefault;
  std::string FHint;
  bool FShowHint = false;
  bool FParentShowHint = true;
  TCursor FDragCursor = crDrag;
  TDragMode FDragMode = dmManual;
  TComponent *FPopupMenu = nullptr;

  TCanvas *FPaintCanvas = nullptr;
  std::vector<TRect> FPaintArea;
  // The canvas of a control without a host.
  std::unique_ptr<TFixedDevice> FOwnDevice;
  std::unique_ptr<TCanvas> FOwnCanvas;
};

} // namespace vesket
