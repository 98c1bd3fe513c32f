#pragma once
// TQtHost: the Qt host of one control. It is a QWidget placed at the control's
// bounds inside the QWidget that stands for the control's parent window, with
// mouse tracking on. It forwards the widget's events to the control's virtual
// methods (paint on a TQtDevice, mouse press, move, release and double click,
// enter, leave, tooltip request) and carries out what the control asks of its
// host: repainting a rectangle, the cursor shape, timers, the cursor position,
// a measuring canvas.
//
// Exceptions never cross Qt's event loop: one raised while the control paints,
// handles the mouse or runs a timer ends that handling and goes to the
// application's exception handling (Application().HandleException), which shows
// its message once.
//
// Cursor: the control's cursor shape while it has one; crDefault gives back
// the cursor the application set on the widget (setCursor), or the parent's.
//
// Hints: on a tooltip request the host fills a THintInfo with the control's
// Hint and the cursor position, lets the control change it (HintShow), and
// shows HintStr as a tooltip when the control's ShowHint is on, the result is
// 0 and the text is not empty. A hint position set by the control is where the
// tooltip's top-left corner goes. Where the control shows no hint, the
// widget's own tool tip (setToolTip) shows, as on any widget.
//
// InstallQtServices() makes the application cancel hints through QToolTip and
// show exception messages in a message box after the current event (on the
// offscreen and minimal platforms: on standard error), and opens links through
// the desktop (vesket/platform/qt/qt_links.h). A host installs them itself when the
// program has installed none.

#include "vesket/platform/control.h"
#include "vesket/platform/host.h"

#include <QCursor>
#include <QImage>
#include <QPalette>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>

class QTimer;

namespace vesket {

class TQtDevice;

void InstallQtServices();
// Installs them where the program has installed none of its own (every host does).
void EnsureQtServices();

class TQtHost : public QWidget, public THost {
  Q_OBJECT

public:
  // Hosts control inside parent (the control's parent window on screen).
  explicit TQtHost(TControl &control, QWidget *parent = nullptr);
  ~TQtHost() override;

  // The hosted control; only valid while HasControl().
  TControl &Control() const { return *FControl; }
  bool HasControl() const { return FControl != nullptr; }

  // System colours from the widget's palette instead of the standard scheme.
  void SetFollowPalette(bool value);
  bool FollowPalette() const { return FFollowPalette; }

  // THost.
  void InvalidateRect(const TRect &r, bool erase) override;
  void CursorChanged(TCursor cursor) override;
  void BoundsChanged() override;
  void VisibleChanged() override;
  int StartTimer(int intervalMs, std::function<void()> onTimer) override;
  void StopTimer(int id) override;
  TPoint CursorPos() override;
  TPoint ClientOrigin() override;
  TCanvas &MeasureCanvas() override;
  void ControlDestroyed() override;

protected:
  // For widgets that create their control after the QWidget: attach later.
  explicit TQtHost(QWidget *parent);
  void Attach(TControl &control);
  void Detach();

  // Applies the control's bounds to the widget (the base: its geometry).
  virtual void ApplyControlBounds();
  // Tells the control the widget's new geometry (the base: SetBounds).
  virtual void WidgetGeometryChanged();
  // The palette system colours resolve from while FollowPalette is on (the
  // base: the widget's palette).
  virtual QPalette DevicePalette() const { return palette(); }
  bool Syncing() const { return FSyncing; }

  bool event(QEvent *e) override;
  void paintEvent(QPaintEvent *e) override;
  void mousePressEvent(QMouseEvent *e) override;
  void mouseReleaseEvent(QMouseEvent *e) override;
  void mouseDoubleClickEvent(QMouseEvent *e) override;
  void mouseMoveEvent(QMouseEvent *e) override;
  void enterEvent(QEnterEvent *e) override;
  void leaveEvent(QEvent *e) override;
  void resizeEvent(QResizeEvent *e) override;
  void moveEvent(QMoveEvent *e) override;

private:
  // Runs f, handing an exception to the application.
  template <typename F> void Guarded(F f);
  void ShowHintFor(const QPoint &pos, const QPoint &globalPos);

  TControl *FControl = nullptr;
  bool FFollowPalette = false;
  bool FPainting = false;
  bool FSyncing = false;
  bool FBoundsPending = false;
  bool FPressedLeft = false;
  bool FSettingCursor = false;       // the cursor changes because the control asked
  std::optional<QCursor> FOwnCursor; // the cursor the application set
  std::map<int, QTimer *> FTimers;   // children of this widget
  int FNextTimer = 1;
  QImage FMeasureImage{1, 1, QImage::Format_ARGB32_Premultiplied};
  std::unique_ptr<TQtDevice> FMeasureDevice;
  std::unique_ptr<TCanvas> FMeasureCanvas;
};

} // namespace vesket
