#pragma once
// TVesket (unit vesket): a windowless label that shows the markup of its
// HTMLText lines through the markup engine, framed by optional bevels and a
// border, aligned vertically, optionally sized to its text, with anchors that
// react to the mouse (hand cursor, hover look, href hint, anchor events,
// opening web, ftp, file and mail links). See docs/control.md.

#include "vesket/platform/controltypes.h"
#include "vesket/platform/customlabel.h"
#include "vesket/platform/stringlist.h"
#include "vesket/platform/types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vesket {

class TImageList;
class TKeptText;
class TWebPictureCache;

enum TVAlignment : unsigned char { tvaTop, tvaCenter, tvaBottom };

// An anchor event: the control and an anchor's href.
using TAnchorClick = std::function<void(TObject *Sender, const std::string &Anchor)>;

using TBevelWidth = int;  // 1 .. 2147483647
using TBorderWidth = int; // 0 .. 2147483647

class TVesket : public TCustomLabel {
public:
  explicit TVesket(TComponent *AOwner = nullptr);
  ~TVesket() override;

  // Published properties (the platform ones are inherited).
  bool AnchorHint() const { return FAnchorHint; }
  void SetAnchorHint(bool value);
  bool AutoSizing() const { return FAutoSizing; }
  void SetAutoSizing(bool value);
  TPanelBevel BevelInner() const { return FBevelInner; }
  void SetBevelInner(TPanelBevel value);
  TPanelBevel BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TPanelBevel value);
  TBevelWidth BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(TBevelWidth value); // below 1 counts as 1
  TBorderWidth BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(TBorderWidth value); // below 0 counts as 0
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle value);
  bool Hover() const { return FHover; }
  void SetHover(bool value);
  TColor HoverColor() const { return FHoverColor; }
  void SetHoverColor(TColor value);
  TColor HoverFontColor() const { return FHoverFontColor; }
  void SetHoverFontColor(TColor value);
  // The markup lines. Changing them through this list empties the picture
  // cache and repaints (HTMLTextChanged).
  TStringList &HTMLText() { return *FHTMLText; }
  const TStringList &HTMLText() const { return *FHTMLText; }
  // Copies value's lines (nullptr copies nothing), then HTMLTextAssigned.
  void SetHTMLText(const TStringList *value);
  TImageList *Images() const { return FImages; }
  void SetImages(TImageList *value);
  TColor ShadowColor() const { return FShadowColor; }
  void SetShadowColor(TColor value);
  int ShadowOffset() const { return FShadowOffset; }
  void SetShadowOffset(int value);
  TColor URLColor() const { return FURLColor; }
  void SetURLColor(TColor value);
  TVAlignment VAlignment() const { return FVAlignment; }
  void SetVAlignment(TVAlignment value);

  TAnchorClick OnAnchorClick;
  TAnchorClick OnAnchorEnter;
  TAnchorClick OnAnchorExit;
  TNotifyEvent OnMouseLeave;
  TNotifyEvent OnMouseEnter;

  // What opens a link that a press on an anchor finds (an href with "://" or
  // "mailto:"). Unset, as it is by default, the link goes to OpenLink: the
  // program's opener under its scheme policy (vesket/platform/links.h). A host
  // that decides on opening itself sets its own: VesketWidget sets one that
  // opens nothing, since it activates links on the release of the left button
  // and opens them only when the application asks for it.
  using TLinkHandler = std::function<void(const std::string &Link)>;
  void SetLinkHandler(TLinkHandler handler) { FLinkHandler = std::move(handler); }

  // The mouse state of the link interaction.
  int HoverAnchorIndex() const { return FHoverAnchorIndex; }
  const std::string &LastAnchor() const { return FLastAnchor; }
  int LastAnchorIndex() const { return FLastAnchorIndex; }
  const TRect &LastAnchorRect() const { return FLastAnchorRect; }
  TWebPictureCache &PictureCache() { return *FPictureCache; }

  // What a click on an anchor with this href does: a link of a scheme the
  // desktop opens (web, ftp, file, mail) is opened, any other goes to
  // OnAnchorClick. MouseDown calls it for the anchor under the mouse.
  void AnchorClick(const std::string &Anchor);

  // For a host that moves a keyboard focus over the anchors (the Qt widgets):
  // the anchor, counted from 0 in the order the markup opens them, that takes
  // the hover look while the mouse hovers none. -1, the default, is none.
  // The control never sets it itself, and it draws no focus frame: the host
  // draws that in its own style.
  int KeyboardAnchor() const { return FKeyboardAnchor; }
  void SetKeyboardAnchor(int index);
  // The anchor a paint gives the hover look now (numbers from 1; -1 none):
  // the one the mouse hovers, else the keyboard's. It matters only with
  // Hover on; without, every anchor takes the look.
  int HoverLookIndex() const;
  // Where the last paint left pixels that its change of look (hovered anchor,
  // blink) reaches unpainted, in client coordinates: a host that repaints
  // these shows the new look everywhere (TKeptPaint::Unpainted).
  const std::vector<TRect> &UnpaintedArea() const;
  // How far past the boxes of its words the label's drawing may reach, on
  // each side (Left, Top, Right, Bottom; TKeptPaint::InkMargin): a host that
  // grows what the label invalidates by it shows a new hover look in one
  // paint, not two. Zeros before a paint.
  TRect InkMargin() const;

  // The lines of HTMLText joined with nothing between them.
  virtual std::string GetMarkupText() const;
  // Called by SetHTMLText after copying the lines: repaints.
  virtual void HTMLTextAssigned();
  // RenderMarkup with FocusedIndex always -1 and the picture cache as Pictures.
  virtual bool RenderLabelText(TCanvas &Canvas, std::string Text, TRect Bounds, TImageList *Images, int HitX, int HitY,
                               int FocusedIndex, int HoverIndex, int ShadowOffset, bool ProbeOnly, bool SizeOnly,
                               bool ScaleImages, bool KeepColors, bool BlinkVisible, bool HoverOnly, double ImageScale,
                               TColor URLColor, TColor HoverColor, TColor HoverFontColor, TColor ShadowColor,
                               std::string &HitHref, std::string &PlainText, std::string &FocusedHref, int &ExtentX,
                               int &ExtentY, int &LinkCount, int &HitIndex, TRect &HitRect);

  // The change notification of HTMLText: empties the picture cache, repaints.
  void HTMLTextChanged(TObject *Sender);

  // The hit test: the href (Anchor, left as given when none) and client
  // rectangle of the anchor under (X, Y); sets HoverAnchorIndex.
  void GetAnchorAt(int X, int Y, TRect &AnchorRect, std::string &Anchor);
  // The same hit test without setting HoverAnchorIndex: true on an anchor;
  // Index is the anchor's number (from 1), or -1 when the hit has none (an
  // anchor never closed). Hit tests at one point, with nothing changed in
  // between, answer from the first (TKeptLayout).
  bool AnchorHitAt(int X, int Y, TRect &AnchorRect, std::string &Anchor, int &Index);
  // Repaints R (client coordinates); nothing without a parent.
  void InvalidateArea(const TRect &R);

  // The rectangle the text is laid out in (before the vertical offset of
  // tvaCenter and tvaBottom): the client rectangle less the frames, enlarged
  // for AutoSizing.
  TRect LayoutRect() const;
  // The layout rectangle with the vertical offset, as Paint and the hit test use it.
  TRect AlignedLayoutRect(const std::string &text, TPoint probe);
  // The width and height of the whole text laid out for a client width of
  // width pixels (unlimited height, nothing drawn), and the pixels the frames
  // take on each side.
  TSize TextExtent(int width);
  int FrameInset() const;

  // True while the markup holds a BLINK tag: a host timer then flips the
  // blinking text between shown and hidden every BlinkInterval milliseconds.
  static constexpr int BlinkInterval = 500;
  bool Blinking() const { return FBlinkTimer != 0; }
  bool BlinkVisible() const { return FBlinkVisible; }

  void Loaded() override;
  void Notification(TComponent *AComponent, TOperation Operation) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseEnter() override;
  void MouseLeave() override;
  int HintShow(THintInfo &HintInfo) override;
  void SetHost(THost *AHost) override;

protected:
  void Paint() override;

private:
  void ImagesDestroying(TImageList &list);
  void UpdateBlinkTimer();
  void StopBlinkTimer();
  void BlinkTick();
  // Step 14 of painting: moves R.Top for tvaCenter and tvaBottom; unshifted
  // is R before the AutoSizing enlargement.
  // text nullptr: the joined markup (LendMarkupText).
  void ApplyVAlignment(TRect &R, const TRect &unshifted, const std::string *text, TPoint probe);
  TRect AlignedLayoutRect(const std::string *text, TPoint probe);
  TRect EnlargeForAutoSizing(TRect R) const;
  // The joined markup, built by GetMarkupText once after each change of
  // HTMLText and kept. It is lent to RenderLabelText by moving it into the
  // Text parameter: the inherited RenderLabelText gives it back, and knows by
  // its storage that the text is the kept one, unchanged since
  // FMarkupRevision (so the kept layouts need not compare it).
  std::string LendMarkupText();
  void ForgetMarkupText();

  // Fields in the documented order.
  std::string FLastAnchor;
  bool FAutoSizing = false;
  std::unique_ptr<TStringList> FHTMLText;
  bool FAnchorHint = false;
  TImageList *FImages = nullptr;
  std::unique_ptr<TWebPictureCache> FPictureCache;
  TColor FURLColor = clBlue;
  TPanelBevel FBevelInner = bvNone;
  TPanelBevel FBevelOuter = bvNone;
  TBevelWidth FBevelWidth = 1;
  TBorderWidth FBorderWidth = 0;
  TBorderStyle FBorderStyle = bsNone;
  int FShadowOffset = 2;
  TColor FShadowColor = clGray;
  bool FHover = false;
  int FHoverAnchorIndex = -1;
  int FLastAnchorIndex = 0;
  TColor FHoverColor = clNone;
  TColor FHoverFontColor = clNone;
  TRect FLastAnchorRect{};
  TVAlignment FVAlignment = tvaTop;

  // Our own: the image list observer, the blink timer and the link handler.
  int FImagesObserver = 0;
  int FBlinkTimer = 0;
  bool FBlinkVisible = true;
  TLinkHandler FLinkHandler;

  // The joined markup and what its loan needs (LendMarkupText).
  std::string FMarkup;
  bool FMarkupKept = false;
  bool FMarkupLent = false;
  const char *FLentData = nullptr;
  std::size_t FLentSize = 0;
  std::uint64_t FMarkupRevision = 0;
  // Where the label's own paints and hit tests put the plain text, which they
  // do not read: a call answered from a kept layout leaves it empty
  // (TRenderOptions::PlainTextWanted), and a full pass fills the buffer it
  // keeps for the next one.
  std::string FDiscardedPlainText;
  // The layouts paints draw from and probes are answered from (kept_text.h):
  // a paint draws the lines its area meets, a blink tick repaints the
  // blinking lines only, and probes keep a layout for the layout rectangle
  // and one for the rectangle the vertical alignment measures in.
  std::unique_ptr<TKeptText> FText;
  int FKeyboardAnchor = -1;
};

} // namespace vesket
