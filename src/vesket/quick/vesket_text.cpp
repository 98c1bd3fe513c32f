/*
 * Puts a Vesket label inside a Qt Quick painted item. The item owns a hidden TWinControl as the
 * label's parent and a THostImpl through which the label asks for redraws, cursors, timers and a
 * measuring canvas. Text, font, wrap and size changes go through Relayout, which measures the
 * label and sets the implicit size and bounds. Redraw marks FDirty and asks for a polish; Render
 * paints the label into FImage on the GUI thread, and paint only copies that image. Link places
 * are laid out lazily into FLinks, which many changes drop. Mouse, hover, key and focus events go
 * to the label and decide which link is hovered, pressed, focused or activated.
 */
#include "vesket/quick/vesket_text.h"

#include "vesket/control/vesket.h"
#include "vesket/platform/application.h"
#include "vesket/platform/canvas.h"
#include "vesket/platform/host.h"
#include "vesket/platform/links.h"
#include "vesket/platform/qt/qt_device.h"
#include "vesket/platform/qt/qt_fonts.h"
#include "vesket/platform/qt/qt_host.h"
#include "vesket/platform/qt/qt_pictures.h"
#include "vesket/platform/wincontrol.h"
#include "vesket/quick/vesket_text_accessible.h"
#include "vesket/widgets/anchor_layout.h"
#include "vesket/widgets/text_map.h"

#include <QCursor>
#include <QFontInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace vesket {

namespace {

// Width in which a text is laid out unwrapped.
constexpr int UnlimitedWidth = 1 << 20;

// Packs into TColor order 0x00BBGGRR and drops alpha; for example QColor(255,128,0) gives
// 0x000080FF.
TColor ColorOf(const QColor &c) {
  return static_cast<TColor>(c.red()) | static_cast<TColor>(c.green()) << 8 | static_cast<TColor>(c.blue()) << 16;
}

// clNone becomes an invalid QColor; any other value keeps only its low 24 bits, read as red, green
// and blue from the low byte up.
QColor QColorOf(TColor c) {
  if (c == clNone)
    return {};
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>(c >> 8 & 0xFF), static_cast<int>(c >> 16 & 0xFF));
}

// The roles of a QPalette by the names QML's palette gives them.
struct TRoleName {
  QPalette::ColorRole Role;
  const char *Name;
};
// The order does not matter: DevicePalette looks each role up in QML's palette group by its Name.
constexpr TRoleName RoleNames[] = {
    {QPalette::WindowText, "windowText"},
    {QPalette::Button, "button"},
    {QPalette::Light, "light"},
    {QPalette::Midlight, "midlight"},
    {QPalette::Dark, "dark"},
    {QPalette::Mid, "mid"},
    {QPalette::Text, "text"},
    {QPalette::BrightText, "brightText"},
    {QPalette::ButtonText, "buttonText"},
    {QPalette::Base, "base"},
    {QPalette::Window, "window"},
    {QPalette::Shadow, "shadow"},
    {QPalette::Highlight, "highlight"},
    {QPalette::HighlightedText, "highlightedText"},
    {QPalette::Link, "link"},
    {QPalette::LinkVisited, "linkVisited"},
    {QPalette::AlternateBase, "alternateBase"},
    {QPalette::ToolTipBase, "toolTipBase"},
    {QPalette::ToolTipText, "toolTipText"},
    {QPalette::PlaceholderText, "placeholderText"},
};

bool IsActivationKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space; }

} // namespace

// The label's host: what the label asks of the window system, carried out on
// the item. Every call into the label from an event goes through Guarded, so
// that an exception (a picture that cannot be decoded) reaches the
// application's exception handling instead of Qt's event loop.
class VesketText::THostImpl : public THost {
public:
  explicit THostImpl(VesketText &item) : FItem(item) {}
  ~THostImpl() override {
    for (auto &[id, timer] : FTimers)
      delete timer;
  }

  // Does nothing once the label is gone, as it is after the destructor; otherwise runs f and hands
  // any exception to the application with the label as the sender.
  template <typename F> void Guarded(F f) {
    if (!FItem.FLabel)
      return;
    try {
      f(*FItem.FLabel);
    } catch (...) {
      Application().HandleException(FItem.FLabel.get());
    }
  }

  // Any invalidated area repaints the whole item, since Render draws the full image.
  void InvalidateRect(const TRect &, bool) override { FItem.Redraw(); }
  void CursorChanged(TCursor cursor) override {
    // The hand shows only on an enabled item; the enabledChanged handler unsets it on disable.
    if (cursor == crHandPoint && FItem.isEnabled())
      FItem.setCursor(QCursor(Qt::PointingHandCursor));
    else
      FItem.unsetCursor();
  }
  // The item decides the label's bounds and visibility.
  void BoundsChanged() override {}
  void VisibleChanged() override {}

  int StartTimer(int intervalMs, std::function<void()> onTimer) override {
    // Ids count up from 1 and are not reused within a host, so a StopTimer with an old id finds
    // nothing.
    const int id = FNextTimer++;
    auto *timer = new QTimer;
    timer->setInterval(intervalMs);
    // The item is the connection's context, and the callback runs through Guarded like every other
    // call into the label.
    QObject::connect(timer, &QTimer::timeout, &FItem,
                     [this, onTimer = std::move(onTimer)] { Guarded([&](TVesket &) { onTimer(); }); });
    FTimers[id] = timer;
    timer->start();
    return id;
  }
  void StopTimer(int id) override {
    auto it = FTimers.find(id);
    if (it == FTimers.end())
      return;
    it->second->stop();
    it->second->deleteLater(); // it may be calling us right now
    // Erasing the entry at once makes a second StopTimer of the same id a no-op.
    FTimers.erase(it);
  }

  TPoint CursorPos() override {
    const QPoint p = QCursor::pos();
    return {p.x(), p.y()};
  }
  TPoint ClientOrigin() override {
    const QPointF p = FItem.mapToGlobal(QPointF(0, 0));
    // Rounded to the nearest pixel, because the item may sit at a fractional scene position.
    return {static_cast<int>(std::lround(p.x())), static_cast<int>(std::lround(p.y()))};
  }
  TCanvas &MeasureCanvas() override {
    // Made on first use and kept for the host's life; a 1×1 image serves a device used only for
    // measuring.
    if (!FMeasureCanvas) {
      FMeasureDevice = std::make_unique<TQtDevice>(FMeasureImage);
      FMeasureCanvas = std::make_unique<TCanvas>(*FMeasureDevice);
    }
    return *FMeasureCanvas;
  }

private:
  VesketText &FItem;
  std::map<int, QTimer *> FTimers;
  int FNextTimer = 1;
  QImage FMeasureImage{1, 1, QImage::Format_ARGB32_Premultiplied};
  std::unique_ptr<TQtDevice> FMeasureDevice;
  std::unique_ptr<TCanvas> FMeasureCanvas;
};

// What EnsureLinks computes from one layout of the label: the anchors that have an href, in layout
// order, and the text map built from the same layout when first asked for.
struct VesketText::TLaidOut {
  std::shared_ptr<TLabelLayout> Layout = std::make_shared<TLabelLayout>(); // shared with the text map
  std::vector<TAnchorPlace> Links;
  std::optional<TTextMap> Map;
};

VesketText::VesketText(QQuickItem *parent)
    : QQuickPaintedItem(parent), FHost(std::make_unique<THostImpl>(*this)), FWindow(std::make_unique<TWinControl>()),
      FLabel(std::make_unique<TVesket>()) {
  EnsureQtServices();
  EnsureQtPictureServices();
  InstallVesketTextAccessibility();
  setAcceptedMouseButtons(Qt::LeftButton);
  setAcceptHoverEvents(true);
  setFlag(ItemHasContents);
  // The label is a child of the hidden window, so the font ApplyFont sets on the window reaches
  // it.
  FLabel->SetParent(FWindow.get());
  // The label's own reaction runs first, then the item refreshes its links, plain text and size.
  FLabel->HTMLText().OnChange = [this](TObject *sender) {
    FLabel->HTMLTextChanged(sender);
    MarkupChanged();
  };
  // Links open on the release of the left button, and only when asked to.
  FLabel->SetLinkHandler([](const std::string &) {});
  // Render clears the image to transparent before the label paints, so what lies beneath the item
  // shows through.
  FLabel->SetTransparent(true);
  FLabel->SetHost(FHost.get());
  ApplyFont();
  ApplyColors();
  connect(this, &QQuickItem::paletteChanged, this, &VesketText::PaletteChanged);
  connect(this, &QQuickItem::enabledChanged, this, [this] {
    // A disabled item hovers no link and shows no hand.
    if (!isEnabled())
      unsetCursor();
    // The label is told the mouse left, and FHovered is cleared so linkHovered fires with an empty
    // string. QPointer checks each step, because a slot or code the label calls may delete the
    // item.
    if (!isEnabled() && !FHovered.isEmpty()) {
      const QPointer<VesketText> alive(this);
      FHost->Guarded([](TVesket &label) { label.MouseLeave(); });
      if (alive)
        SetHovered(QString());
      if (alive)
        CheckHoverLook();
    }
    // Runs on enabling and disabling alike, since DevicePalette switches between the Active and
    // Disabled groups.
    PaletteChanged();
  });
  Relayout();
}

VesketText::~VesketText() {
  // The label goes first, while its host is still there to hear of it.
  if (FLabel)
    FLabel->SetHost(nullptr);
  FLabel.reset();
  FWindow.reset();
}

// Text ---------------------------------------------------------------------------

QString VesketText::text() const { return QString::fromStdString(FLabel->GetMarkupText()); }

void VesketText::setText(const QString &text) {
  std::string markup = text.toStdString();
  // An unchanged text returns early, so textChanged does not fire; otherwise the whole text
  // becomes a single line of HTMLText, and empty text leaves the list empty.
  if (markup == FLabel->GetMarkupText())
    return;
  TStringList &lines = FLabel->HTMLText();
  lines.BeginUpdate();
  lines.Clear();
  if (!markup.empty())
    lines.Add(std::move(markup));
  lines.EndUpdate();
}

QString VesketText::plainText() const { return FPlainText; }

void VesketText::MarkupChanged() {
  std::string markup = FLabel->GetMarkupText();
  // OnChange can fire while the markup is unchanged; only a real change resets the links and
  // focus.
  if (markup == FLastMarkup)
    return;
  FLastMarkup = std::move(markup);
  FLinks.reset();
  // linkCount rebuilds FLinks from the new text just after the reset, so the focus goes to link 0
  // only if the new text has a link.
  FFocused = hasActiveFocus() && linkCount() > 0 ? 0 : -1;
  FLabel->SetKeyboardAnchor(FFocused >= 0 && hasActiveFocus() ? link(FFocused).Index : -1);
  const QString oldText = FPlainText;
  // If the label throws, FPlainText keeps its old value.
  FHost->Guarded([&](TVesket &label) { FPlainText = QString::fromStdString(LabelPlainText(label)); });
  setActiveFocusOnTab(linkCount() > 0);
  Relayout();
  emit textChanged();
  VesketTextChanged(*this, oldText);
}

// Look ---------------------------------------------------------------------------

void VesketText::setFont(const QFont &font) {
  if (font == FFont)
    return;
  FFont = font;
  ApplyFont();
  Relayout();
  emit fontChanged();
}

void VesketText::resetFont() {
  if (FFont == QGuiApplication::font())
    return;
  ApplyFont();
  Relayout();
  emit fontChanged();
}

void VesketText::ApplyFont() {
  // QFontInfo gives the pixel size the font resolves to, whether FFont was set in points or in
  // pixels.
  const TFont label = EngineFont(FFont, QFontInfo(FFont).pixelSize());
  // The window passes it on to the label while its ParentFont is true.
  FWindow->SetFont(label);
  // The link rectangles were measured in the old font.
  FLinks.reset();
}

QPalette VesketText::DevicePalette() const {
  // The item's palette (QML's Item.palette, which inherits the window's and
  // the application's), in the group the item is in, as the active group.
  QPalette p = QGuiApplication::palette();
  // Each role is read from the application palette in the item's group, replaced by a valid colour
  // of the same name in QML's palette group, and stored as Active, the group the device reads.
  const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
  QObject *groupColors = nullptr;
  if (auto *palette = qvariant_cast<QObject *>(property("palette")))
    groupColors = qvariant_cast<QObject *>(palette->property(isEnabled() ? "active" : "disabled"));
  for (const TRoleName &role : RoleNames) {
    QColor c = p.color(group, role.Role);
    if (groupColors) {
      const QVariant v = groupColors->property(role.Name);
      if (v.canConvert<QColor>() && v.value<QColor>().isValid())
        c = v.value<QColor>();
    }
    p.setColor(QPalette::Active, role.Role, c);
  }
  // The colour of text the markup gives none (clWindowText) is the window
  // text, or the item's color.
  p.setColor(QPalette::Active, QPalette::Text,
             FColor.isValid() ? FColor : p.color(QPalette::Active, QPalette::WindowText));
  return p;
}

QColor VesketText::color() const {
  // An unset colour reports the palette's window text, so QML sees the colour in use.
  return FColor.isValid() ? FColor : DevicePalette().color(QPalette::Active, QPalette::WindowText);
}

void VesketText::setColor(const QColor &color) {
  if (color == FColor)
    return;
  FColor = color;
  // Only a redraw: Render hands FColor to the device through DevicePalette's Text role, and layout
  // does not use it.
  Redraw();
  emit colorChanged();
}

void VesketText::resetColor() { setColor(QColor()); }

// Reports what the label holds, which ApplyColors takes from FLinkColor or else the palette's Link
// role.
QColor VesketText::linkColor() const { return QColorOf(FLabel->URLColor()); }

void VesketText::setLinkColor(const QColor &color) {
  if (color == FLinkColor)
    return;
  FLinkColor = color;
  ApplyColors();
  emit linkColorChanged();
}

void VesketText::resetLinkColor() { setLinkColor(QColor()); }

void VesketText::ApplyColors() {
  const QColor link = FLinkColor.isValid() ? FLinkColor : DevicePalette().color(QPalette::Active, QPalette::Link);
  FLabel->SetURLColor(ColorOf(link));
  Redraw();
}

void VesketText::PaletteChanged() {
  // The colours that follow the palette report a change; colours set explicitly stay as they are.
  ApplyColors();
  if (!FColor.isValid())
    emit colorChanged();
  if (!FLinkColor.isValid())
    emit linkColorChanged();
}

bool VesketText::hover() const { return FLabel->Hover(); }

void VesketText::setHover(bool on) {
  if (on == FLabel->Hover())
    return;
  FLabel->SetHover(on);
  FLinks.reset();
  emit hoverChanged();
}

QColor VesketText::hoverColor() const { return QColorOf(FLabel->HoverColor()); }

void VesketText::setHoverColor(const QColor &color) {
  // An invalid colour is stored as clNone. The comparison is on TColor, so a colour differing only
  // in alpha is no change.
  const TColor c = color.isValid() ? ColorOf(color) : clNone;
  if (c == FLabel->HoverColor())
    return;
  FLabel->SetHoverColor(c);
  emit hoverChanged();
}

QColor VesketText::hoverFontColor() const { return QColorOf(FLabel->HoverFontColor()); }

void VesketText::setHoverFontColor(const QColor &color) {
  const TColor c = color.isValid() ? ColorOf(color) : clNone;
  if (c == FLabel->HoverFontColor())
    return;
  FLabel->SetHoverFontColor(c);
  emit hoverChanged();
}

void VesketText::setOpenExternalLinks(bool open) {
  if (open == FOpenExternalLinks)
    return;
  FOpenExternalLinks = open;
  emit openExternalLinksChanged();
}

void VesketText::setWrapMode(WrapMode mode) {
  // Text's other wrapping modes (Text.Wrap, Text.WrapAnywhere) wrap too: the
  // label breaks lines between words only.
  if (mode != NoWrap)
    mode = WordWrap;
  if (mode == FWrapMode)
    return;
  FWrapMode = mode;
  Relayout();
  emit wrapModeChanged();
}

// Size ---------------------------------------------------------------------------

void VesketText::Relayout() {
  // The engine starts each line one pixel inside the layout rectangle, and a
  // line fits only when it is narrower than the room it has: two pixels more
  // than the widest line.
  const int inset = FLabel->FrameInset();
  TSize oneLine{}, wrapped{};
  // Wrapping needs a width; without one the unwrapped extent serves for both.
  const bool wrap = FWrapMode == WordWrap && widthValid();
  FHost->Guarded([&](TVesket &label) {
    oneLine = label.TextExtent(UnlimitedWidth);
    wrapped = wrap ? label.TextExtent(static_cast<int>(std::floor(width()))) : oneLine;
  });
  // Example: with inset 1, a widest line of 100 and a wrapped height of 40, the implicit size is
  // 104 by 42.
  setImplicitSize(2 * inset + 2 + oneLine.cx, 2 * inset + wrapped.cy);
  ApplyBounds();
  FLinks.reset();
  Redraw();
}

void VesketText::ApplyBounds() {
  int w = static_cast<int>(std::floor(width()));
  const int h = static_cast<int>(std::floor(height()));
  // Without wrapping the label gets at least the implicit width, so its lines stay unbroken even
  // when the item is narrower than the text.
  if (FWrapMode == NoWrap)
    w = std::max(w, static_cast<int>(std::ceil(implicitWidth())));
  FWindow->SetBounds(0, 0, w, h);
  FLabel->SetBounds(0, 0, w, h);
}

void VesketText::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
  QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
  if (newGeometry.size() == oldGeometry.size())
    return;
  // Under WordWrap the height depends on the width, so a width change needs a new measure; any
  // other size change only updates the bounds and links.
  if (FWrapMode == WordWrap && newGeometry.width() != oldGeometry.width() && widthValid()) {
    Relayout();
    return;
  }
  ApplyBounds();
  FLinks.reset();
  Redraw();
}

void VesketText::componentComplete() {
  QQuickPaintedItem::componentComplete();
  MakeAccessible(*this);
  // Runs again once QML has set every property, since width and wrapMode may arrive in any order.
  Relayout();
}

void VesketText::itemChange(ItemChange change, const ItemChangeData &value) {
  QQuickPaintedItem::itemChange(change, value);
  // A new window or pixel ratio changes the image size Render needs.
  if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged)
    Redraw();
}

// Drawing ------------------------------------------------------------------------

void VesketText::Redraw() {
  // Several changes before the next polish render once, in updatePolish; update schedules paint to
  // copy the result.
  FDirty = true;
  polish();
  update();
}

void VesketText::updatePolish() {
  if (FDirty)
    Render();
}

void VesketText::Render() {
  FDirty = false;
  const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
  // Without a window the ratio is 1. Example: a 100.5 by 20 item at ratio 2 needs a 201 by 40
  // image.
  const QSize pixels(static_cast<int>(std::ceil(width() * dpr)), static_cast<int>(std::ceil(height() * dpr)));
  // A zero width or height drops the image, and paint then draws nothing.
  if (pixels.isEmpty()) {
    FImage = QImage();
    return;
  }
  // The image is reused while its pixel size holds and is cleared on every render.
  if (FImage.size() != pixels)
    FImage = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
  FImage.setDevicePixelRatio(dpr);
  FImage.fill(Qt::transparent);
  QPainter painter(&FImage);
  {
    // The device and canvas are scoped to end before the painter is used directly below.
    TQtDevice device(painter);
    device.FollowPalette(DevicePalette());
    TCanvas canvas(device);
    FHost->Guarded([&](TVesket &label) { label.HostPaint(canvas); });
  }
  // The focus frame of the link that has the keyboard focus.
  if (hasActiveFocus() && FFocused >= 0 && FFocused < linkCount()) {
    QPen pen(DevicePalette().color(QPalette::Active, QPalette::Text), 1, Qt::DotLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Offset by half a pixel and shrunk by one so the 1-pixel dotted pen lies inside each segment:
    // segment 10,5,50,20 is drawn at 10.5,5.5, 39 by 14.
    for (const TRect &s : link(FFocused).Segments)
      painter.drawRect(QRectF(s.Left + 0.5, s.Top + 0.5, s.Right - s.Left - 1, s.Bottom - s.Top - 1));
  }
}

void VesketText::paint(QPainter *painter) {
  // On the scene graph's thread, while the GUI thread waits: only the image
  // drawn by updatePolish is read here.
  if (!FImage.isNull())
    painter->drawImage(QPointF(0, 0), FImage);
}

// Links --------------------------------------------------------------------------

void VesketText::EnsureLinks() const {
  // No layout is done while the label paints, and the empty TLaidOut made then stays cached until
  // the next reset.
  if (FLinks)
    return;
  auto laidOut = std::make_unique<TLaidOut>();
  if (!FLabel->Painting())
    FHost->Guarded([&](TVesket &label) {
      LayOutLabelAnchors(label, *laidOut->Layout);
      for (const TAnchorPlace &place : laidOut->Layout->Anchors)
        if (!place.Href.empty())
          laidOut->Links.push_back(place);
    });
  FLinks = std::move(laidOut);
}

const TTextMap &VesketText::textMap() const {
  EnsureLinks();
  if (!FLinks->Map) {
    // Words are laid out only when the map is first asked for, into the layout the anchors already
    // used, and the map shares that layout.
    if (!FLinks->Layout->HasWords && !FLabel->Painting())
      FHost->Guarded([&](TVesket &label) { LayOutLabelWords(label, *FLinks->Layout); });
    FLinks->Map.emplace(FLinks->Layout, FLabel->Canvas().Device());
  }
  return *FLinks->Map;
}

int VesketText::linkCount() const {
  EnsureLinks();
  return static_cast<int>(FLinks->Links.size());
}

const TAnchorPlace &VesketText::link(int i) const {
  static const TAnchorPlace none;
  EnsureLinks();
  const std::vector<TAnchorPlace> &links = FLinks->Links;
  // Any index out of range, -1 included, gives a static empty place whose empty Href activates
  // nothing.
  return i >= 0 && i < static_cast<int>(links.size()) ? links[static_cast<std::size_t>(i)] : none;
}

// Maps the label's anchor index to a position in Links; -1, or an anchor with no href, gives -1.
int VesketText::IndexOfAnchor(int anchorIndex) const {
  EnsureLinks();
  for (std::size_t i = 0; i < FLinks->Links.size(); ++i)
    if (FLinks->Links[i].Index == anchorIndex)
      return static_cast<int>(i);
  return -1;
}

std::string VesketText::AnchorAt(QPointF p, int &index) const {
  index = -1;
  if (FLabel->Painting())
    return {};
  int anchor = -1;
  FHost->Guarded([&](TVesket &label) {
    // Coordinates are floored, so x = -0.5 is pixel -1; while painting no link is reported.
    anchor = vesket::AnchorAt(label, {static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y()))});
  });
  index = IndexOfAnchor(anchor);
  return link(index).Href;
}

QString VesketText::linkAt(qreal x, qreal y) const {
  int index = -1;
  return QString::fromStdString(AnchorAt(QPointF(x, y), index));
}

int VesketText::focusedLink() const { return FFocused; }

void VesketText::setFocusedLink(int i) {
  if (i < 0 || i >= linkCount())
    i = -1;
  if (i == FFocused)
    return;
  FFocused = i;
  FLabel->SetKeyboardAnchor(hasActiveFocus() && i >= 0 ? link(i).Index : -1);
  Redraw();
  if (hasActiveFocus())
    VesketTextFocusedLink(*this);
}

void VesketText::activateLink(int i) {
  // A copy: a slot may change the text, and with it the links.
  const std::string href = link(i).Href;
  if (!href.empty())
    ActivateHref(href);
}

void VesketText::ActivateHref(const std::string &href) {
  // A slot may delete the item: nothing of it is read once it is gone.
  const QPointer<VesketText> alive(this);
  emit linkActivated(QString::fromStdString(href));
  // Only what the label itself treats as a link opens: "file:/bin/sh" is
  // activated, never opened.
  if (alive && FOpenExternalLinks && IsLinkHref(href))
    OpenLink(href);
}

void VesketText::SetHovered(const QString &href) {
  // linkHovered fires only when the href changes, so moves within one link stay silent.
  if (href == FHovered)
    return;
  FHovered = href;
  emit linkHovered(href);
}

void VesketText::CheckHoverLook() {
  // FShownLook is the hover look drawn last, -1 for none; a redraw is asked for only when it
  // changes.
  const int look = FLabel->Hover() ? FLabel->HoverLookIndex() : -1;
  if (look != FShownLook) {
    FShownLook = look;
    Redraw();
  }
}

// Events -------------------------------------------------------------------------

void VesketText::hoverEnterEvent(QHoverEvent *e) {
  FHost->Guarded([](TVesket &label) { label.MouseEnter(); });
  // The entry is also handled as a move, so the link under the entry point is hovered at once.
  hoverMoveEvent(e);
}

void VesketText::hoverMoveEvent(QHoverEvent *e) {
  // A disabled item ignores hover moves; the enabledChanged handler has already cleared the
  // hovered link.
  if (!isEnabled())
    return;
  const QPointer<VesketText> alive(this);
  const QPoint p = e->position().toPoint();
  FHost->Guarded([&](TVesket &label) { label.MouseMove(0, p.x(), p.y()); });
  if (!alive)
    return;
  // The label shows the hand exactly while the mouse is over a link.
  SetHovered(FLabel->Cursor() == crHandPoint ? QString::fromStdString(FLabel->LastAnchor()) : QString());
  if (alive)
    CheckHoverLook();
}

void VesketText::hoverLeaveEvent(QHoverEvent *) {
  const QPointer<VesketText> alive(this);
  FHost->Guarded([](TVesket &label) { label.MouseLeave(); });
  if (!alive)
    return;
  SetHovered(QString());
  if (alive)
    CheckHoverLook();
}

void VesketText::mousePressEvent(QMouseEvent *e) {
  // A new press forgets any earlier one.
  FPressed.clear();
  FPressedIndex = -1;
  int index = -1;
  const std::string href =
      e->button() == Qt::LeftButton && isEnabled() ? AnchorAt(e->position(), index) : std::string();
  if (href.empty()) {
    // Off the links the press belongs to the items below, as with Text.
    e->ignore();
    return;
  }
  e->accept();
  FPressed = href;
  FPressedIndex = index;
  // A press on a link also moves the keyboard focus to it.
  if (index != FFocused)
    setFocusedLink(index);
  const QPoint p = e->position().toPoint();
  FHost->Guarded([&](TVesket &label) { label.MouseDown(mbLeft, ssLeft, p.x(), p.y()); });
}

void VesketText::mouseMoveEvent(QMouseEvent *e) {
  const QPointer<VesketText> alive(this);
  const QPoint p = e->position().toPoint();
  FHost->Guarded([&](TVesket &label) { label.MouseMove(ssLeft, p.x(), p.y()); });
  if (!alive)
    return;
  // As in hoverMoveEvent, with the left button reported held.
  SetHovered(FLabel->Cursor() == crHandPoint ? QString::fromStdString(FLabel->LastAnchor()) : QString());
  if (alive)
    CheckHoverLook();
}

void VesketText::mouseReleaseEvent(QMouseEvent *e) {
  const QPointer<VesketText> alive(this);
  const QPoint p = e->position().toPoint();
  FHost->Guarded([&](TVesket &label) { label.MouseUp(mbLeft, 0, p.x(), p.y()); });
  // The label sees every release, but activation follows only a left release that ends a press on
  // a link.
  if (!alive || e->button() != Qt::LeftButton || FPressed.empty())
    return;
  // The pressed link is taken out of the members before ActivateHref, so no slot finds it still
  // pending.
  const std::string pressed = std::move(FPressed);
  const int pressedIndex = FPressedIndex;
  FPressed.clear();
  FPressedIndex = -1;
  int index = -1;
  // Activates only when the release lands on the link pressed, same href and same index, so two
  // links sharing one href are told apart.
  if (!isEnabled() || AnchorAt(e->position(), index) != pressed || index != pressedIndex)
    return;
  ActivateHref(pressed);
}

void VesketText::mouseUngrabEvent() {
  // Losing the grab cancels the press, so a later release activates nothing.
  FPressed.clear();
  FPressedIndex = -1;
}

void VesketText::keyPressEvent(QKeyEvent *e) {
  const int count = linkCount();
  const bool plain = !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
  if (plain && (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab)) {
    // Example: with 3 links and link 2 focused, Tab targets 3, which is out of range, so the key
    // is ignored and the focus can leave the item. Ctrl, Alt or Meta pass the key on.
    const bool back = e->key() == Qt::Key_Backtab || (e->modifiers() & Qt::ShiftModifier);
    const int target = back ? FFocused - 1 : FFocused + 1;
    if (FFocused >= 0 && target >= 0 && target < count) {
      setFocusedLink(target);
      e->accept();
      return;
    }
    // Past the last link (before the first) the focus leaves the item.
    e->ignore();
    return;
  }
  // Return, Enter and Space activate the focused link.
  if (plain && IsActivationKey(e->key()) && FFocused >= 0) {
    e->accept();
    activateLink(FFocused);
    return;
  }
  e->ignore();
}

void VesketText::focusInEvent(QFocusEvent *e) {
  QQuickPaintedItem::focusInEvent(e);
  const int count = linkCount();
  int target = FFocused;
  // Tab entry starts at the first link and Backtab at the last (-1 with none); other reasons keep
  // a valid focused link or fall back to the first.
  if (e->reason() == Qt::TabFocusReason)
    target = count > 0 ? 0 : -1;
  else if (e->reason() == Qt::BacktabFocusReason)
    target = count - 1;
  else if (target < 0 || target >= count)
    target = count > 0 ? 0 : -1;
  FFocused = target;
  FLabel->SetKeyboardAnchor(target >= 0 ? link(target).Index : -1);
  Redraw();
  VesketTextFocusedLink(*this);
}

void VesketText::focusOutEvent(QFocusEvent *e) {
  QQuickPaintedItem::focusOutEvent(e);
  // FFocused is kept, so a later focus-in for another reason returns to the same link.
  FLabel->SetKeyboardAnchor(-1);
  Redraw();
}

} // namespace vesket
