#include "vesket/widgets/vesket_widget.h"

#include "vesket/platform/links.h"
#include "vesket/platform/qt/qt_fonts.h"
#include "vesket/platform/qt/qt_pictures.h"

#include <QEvent>
#include <QFontInfo>
#include <QLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QShortcutEvent>

#include <algorithm>
#include <cmath>

namespace vesket {

namespace {
// Width in which a text is laid out unwrapped for the size hint.
constexpr int UnlimitedWidth = 1 << 20;

TColor ColorOf(const QColor &c) {
  return static_cast<TColor>(c.red()) | static_cast<TColor>(c.green()) << 8 | static_cast<TColor>(c.blue()) << 16;
}

// A glyph may reach a pixel below its text cell (a descender at small
// sizes): the height asked for keeps room for it under a text.
int Overhang(int textHeight) { return textHeight > 0 ? 1 : 0; }

int IntSqrt(long long n) { return n <= 0 ? 0 : static_cast<int>(std::sqrt(static_cast<double>(n))); }
} // namespace

VesketWidget::VesketWidget(QWidget *parent)
    : VesketHost(parent), FWindow(std::make_unique<TWinControl>()), FVesket(std::make_unique<TWidgetLabel>()) {
  EnsureQtPictureServices();
  setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred));
  FWindow->SetBounds(0, 0, width(), height());
  // Tool tips show as on any widget: the label's hints are on.
  FWindow->SetShowHint(true);
  FVesket->SetParent(FWindow.get());
  FVesket->SetBounds(0, 0, width(), height());
  // A change of the text or the frames may change the size the widget asks for.
  FVesket->HTMLText().OnChange = [this](TObject *sender) {
    FVesket->HTMLTextChanged(sender);
    Remeasure();
    std::string markup = FVesket->RawMarkup();
    if (markup != FLastMarkup) {
      FLastMarkup = std::move(markup);
      // The direction and the mnemonic come from the text.
      ApplyContent();
      emit textChanged();
    }
  };
  // Links open on the release of the left button, and only when asked to.
  FVesket->SetLinkHandler([](const std::string &) {});
  // As a QLabel: no background of its own, the application's font and colours.
  FVesket->SetTransparent(true);
  FGivenURLColor = FVesket->URLColor();
  SetFollowPalette(true);
  ApplyFont();
  ApplyPalette();
  AttachLabel(*FVesket);
  ApplyContent();
}

VesketWidget::~VesketWidget() {
  Detach();
  FVesket.reset();
  FWindow.reset();
}

// Text -----------------------------------------------------------------------

QString VesketWidget::text() const { return QString::fromStdString(FVesket->RawMarkup()); }

void VesketWidget::setText(const QString &text) {
  std::string markup = text.toStdString();
  if (markup == FVesket->RawMarkup())
    return;
  // One line holding the whole markup, in one change.
  TStringList &lines = FVesket->HTMLText();
  lines.BeginUpdate();
  lines.Clear();
  if (!markup.empty())
    lines.Add(std::move(markup));
  lines.EndUpdate();
}

void VesketWidget::clear() { setText(QString()); }

void VesketWidget::setNum(int number) { setText(QString::number(number)); }

void VesketWidget::setNum(double number) { setText(QString::number(number)); }

// QLabel's properties ------------------------------------------------------------

void VesketWidget::setOpenExternalLinks(bool open) {
  if (open == FOpenExternalLinks)
    return;
  FOpenExternalLinks = open;
  emit openExternalLinksChanged();
}

void VesketWidget::setTextFormat(Qt::TextFormat format) {
  if (format == FTextFormat)
    return;
  FTextFormat = format;
  ApplyContent();
  emit textFormatChanged();
}

void VesketWidget::setAlignment(Qt::Alignment alignment) {
  if (alignment == FAlignment)
    return;
  FAlignment = alignment;
  const Qt::Alignment vertical = alignment & Qt::AlignVertical_Mask;
  FVesket->SetVAlignment(vertical & Qt::AlignVCenter ? tvaCenter : vertical & Qt::AlignBottom ? tvaBottom : tvaTop);
  ApplyContent();
  emit alignmentChanged();
}

void VesketWidget::setWordWrap(bool on) {
  if (on == FWordWrap)
    return;
  FWordWrap = on;
  ApplyContent();
  emit wordWrapChanged();
}

void VesketWidget::setMargin(int margin) {
  if (margin == FMargin)
    return;
  FMargin = margin;
  ApplyContent();
  emit marginChanged();
}

void VesketWidget::setIndent(int indent) {
  if (indent == FIndent)
    return;
  FIndent = indent;
  ApplyContent();
  emit indentChanged();
}

void VesketWidget::setBuddy(QWidget *buddy) {
  disconnect(FBuddyGone);
  FBuddy = buddy;
  // A buddy that goes takes the mnemonic with it.
  if (buddy)
    FBuddyGone = connect(buddy, &QObject::destroyed, this, [this] {
      FBuddy = nullptr;
      ApplyContent();
    });
  ApplyContent();
}

bool VesketWidget::RightToLeftText() const {
  const QString markup = QString::fromStdString(FVesket->RawMarkup());
  bool inTag = false;
  for (const QChar c : markup) {
    if (FTextFormat != Qt::PlainText && (inTag || c == u'<')) {
      inTag = c != u'>';
      continue;
    }
    switch (c.direction()) {
    case QChar::DirL:
      return false;
    case QChar::DirR:
    case QChar::DirAL:
      return true;
    default:
      break;
    }
  }
  return layoutDirection() == Qt::RightToLeft;
}

void VesketWidget::ApplyContent() {
  TWidgetLabel::TContent content;
  content.PlainText = FTextFormat == Qt::PlainText;
  content.Mnemonic = FBuddy != nullptr;
  content.Wrap = FWordWrap;
  // Left and right as the text reads, unless absolute.
  Qt::Alignment horizontal = FAlignment & Qt::AlignHorizontal_Mask;
  if (!(FAlignment & Qt::AlignAbsolute) && RightToLeftText()) {
    if (horizontal & Qt::AlignRight)
      horizontal = (horizontal & ~Qt::AlignRight) | Qt::AlignLeft;
    else if (horizontal & Qt::AlignLeft || !(horizontal & Qt::AlignHCenter))
      horizontal = (horizontal & ~Qt::AlignLeft) | Qt::AlignRight;
  }
  content.Horizontal = horizontal & Qt::AlignHCenter ? TWidgetLabel::THorizontal::Center
                       : horizontal & Qt::AlignRight ? TWidgetLabel::THorizontal::Right
                                                     : TWidgetLabel::THorizontal::Left;
  const int margin = std::max(0, FMargin);
  content.InsetLeft = content.InsetTop = content.InsetRight = content.InsetBottom = margin;
  // The indent, on the side the text is aligned to; -1: half an "x" inside frames.
  int indent = FIndent;
  if (indent < 0) {
    TCanvas &canvas = FVesket->Canvas();
    if (!FVesket->Painting())
      canvas.Font().Assign(FVesket->Font());
    indent = FVesket->FrameInset() > 0 ? canvas.TextWidth("x") / 2 : 0;
  }
  if (content.Horizontal == TWidgetLabel::THorizontal::Left)
    content.InsetLeft += indent;
  else if (content.Horizontal == TWidgetLabel::THorizontal::Right)
    content.InsetRight += indent;
  if (FAlignment & Qt::AlignTop)
    content.InsetTop += indent;
  else if (FAlignment & Qt::AlignBottom)
    content.InsetBottom += indent;

  QSizePolicy policy = sizePolicy();
  if (policy.hasHeightForWidth() != FWordWrap) {
    policy.setHeightForWidth(FWordWrap);
    setSizePolicy(policy);
  }
  UpdateShortcut();
  if (content == FVesket->Content())
    return;
  FVesket->SetContent(content);
  LayoutChanged();
  Remeasure();
  update();
}

void VesketWidget::UpdateShortcut() {
  if (FShortcut != 0)
    releaseShortcut(FShortcut);
  FShortcut = 0;
  const std::string key = FBuddy ? MnemonicKey(FVesket->RawMarkup(), FTextFormat != Qt::PlainText) : std::string();
  if (FBuddy && !key.empty())
    FShortcut = grabShortcut(QKeySequence::mnemonic(QStringLiteral("&") + QString::fromStdString(key)));
}

bool VesketWidget::event(QEvent *e) {
  if (e->type() == QEvent::Shortcut && FBuddy && static_cast<QShortcutEvent *>(e)->shortcutId() == FShortcut) {
    if (FBuddy->isEnabled() && FBuddy->isVisible())
      FBuddy->setFocus(Qt::ShortcutFocusReason);
    return true;
  }
  return VesketHost::event(e);
}

TColor VesketWidget::ToColor(const QColor &color) const { return color.isValid() ? ColorOf(color) : clNone; }

QColor VesketWidget::FromColor(TColor color) const {
  if (color == clNone)
    return {};
  const TRgb rgb = ColorToRgb(color);
  return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

QColor VesketWidget::linkColor() const { return FromColor(FVesket->URLColor()); }

void VesketWidget::setLinkColor(const QColor &color) {
  if (!color.isValid()) {
    resetLinkColor();
    return;
  }
  FVesket->SetURLColor(ToColor(color));
  emit colorsChanged();
}

void VesketWidget::resetLinkColor() {
  // Following the palette again.
  FGivenURLColor = FVesket->URLColor();
  ApplyPalette();
  emit colorsChanged();
}

bool VesketWidget::hover() const { return FVesket->Hover(); }

void VesketWidget::setHover(bool on) {
  FVesket->SetHover(on);
  emit colorsChanged();
}

QColor VesketWidget::hoverColor() const { return FromColor(FVesket->HoverColor()); }

void VesketWidget::setHoverColor(const QColor &color) {
  FVesket->SetHoverColor(ToColor(color));
  emit colorsChanged();
}

QColor VesketWidget::hoverFontColor() const { return FromColor(FVesket->HoverFontColor()); }

void VesketWidget::setHoverFontColor(const QColor &color) {
  FVesket->SetHoverFontColor(ToColor(color));
  emit colorsChanged();
}

QColor VesketWidget::shadowColor() const { return FromColor(FVesket->ShadowColor()); }

void VesketWidget::setShadowColor(const QColor &color) {
  FVesket->SetShadowColor(ToColor(color));
  emit colorsChanged();
}

// Size -----------------------------------------------------------------------

QSize VesketWidget::SizeForWidth(int width) const {
  auto &self = const_cast<VesketWidget &>(*this); // measuring changes no state anyone sees
  const int inset = FVesket->FrameInset();
  const TWidgetLabel::TContent &content = FVesket->Content();
  const TSize extent = self.FVesket->TextExtent(width);
  // The engine starts each line one pixel inside the layout rectangle, and a
  // line fits only when it is narrower than the room it has: two pixels more
  // than the widest line.
  return {2 * inset + content.InsetLeft + content.InsetRight + 2 + extent.cx,
          2 * inset + content.InsetTop + content.InsetBottom + extent.cy + Overhang(extent.cy)};
}

void VesketWidget::Remeasure() {
  FHint.reset();
  FLeastHint.reset();
  updateGeometry();
}

QSize VesketWidget::sizeHint() const {
  if (FHint)
    return *FHint;
  // The width QLabel picks for word-wrapped rich text: laid out 80 "x" wide,
  // then in the width that would give that area a 5:3 shape, and where the
  // text is still taller than 3/5 of that width, in the width that would make
  // it twice as wide as tall; never wider than the 80 "x". The hint is the
  // widest line laid out there, and the height of the text in it.
  // Without wrapping: the text on its own lines.
  if (!FWordWrap) {
    FHint = SizeForWidth(UnlimitedWidth);
    return *FHint;
  }
  auto &self = const_cast<VesketWidget &>(*this);
  TCanvas &canvas = self.FVesket->Canvas();
  canvas.Font().Assign(FVesket->Font());
  // What the frames, the margin and the indent take across and down.
  const TWidgetLabel::TContent &content = FVesket->Content();
  const int across = 2 * FVesket->FrameInset() + content.InsetLeft + content.InsetRight;
  const int down = 2 * FVesket->FrameInset() + content.InsetTop + content.InsetBottom;
  const int most = std::max(1, 80 * canvas.TextWidth("x"));
  int room = most;
  QSize size = SizeForWidth(room + across);
  if (size.width() - across > 2) {
    const long long height = size.height() - down;
    int wanted = IntSqrt(5 * height * room / 3);
    room = std::min(wanted, most);
    size = SizeForWidth(room + across);
    const long long taller = size.height() - down;
    if (3LL * wanted < 5 * taller) {
      wanted = IntSqrt(2 * taller * room);
      room = std::min(wanted, most);
      size = SizeForWidth(room + across);
    }
  }
  // The widest line laid out in the room is not always a width the text
  // fits: a line breaks where its last word and the blank after it no longer
  // fit. The hint is the narrowest width, from that line's to the room's, in
  // which the text keeps the height it has in the room.
  // A width fits when the text keeps that height and no line overflows it.
  auto fitsIn = [&](int width) {
    const QSize there = SizeForWidth(width);
    return there.height() <= size.height() && there.width() <= width;
  };
  int fits = std::max(room + across, size.width()), tooNarrow = std::max(0, size.width() - 3);
  while (fits - tooNarrow > 1) {
    const int middle = tooNarrow + (fits - tooNarrow) / 2;
    if (fitsIn(middle))
      fits = middle;
    else
      tooNarrow = middle;
  }
  size = QSize(fits, heightForWidth(fits));
  FHint = size;
  return size;
}

QSize VesketWidget::minimumSizeHint() const {
  // As wide as the widest piece that cannot be broken, as tall as the text on
  // one line, never taller than the size hint. A piece at least as wide as
  // its line overflows it, so the narrowest width in which no line
  // overflows is found by bisection: the text fits every width from there on.
  if (FLeastHint)
    return *FLeastHint;
  if (!FWordWrap) {
    FLeastHint = sizeHint();
    return *FLeastHint;
  }
  const QSize oneLine = SizeForWidth(UnlimitedWidth);
  int fits = std::max(1, oneLine.width()), overflows = 0;
  while (fits - overflows > 1) {
    const int middle = overflows + (fits - overflows) / 2;
    if (SizeForWidth(middle).width() <= middle)
      fits = middle;
    else
      overflows = middle;
  }
  FLeastHint = QSize(fits, std::min(oneLine.height(), sizeHint().height()));
  return *FLeastHint;
}

int VesketWidget::heightForWidth(int width) const {
  auto &self = const_cast<VesketWidget &>(*this);
  const TWidgetLabel::TContent &content = FVesket->Content();
  const int text = self.FVesket->TextExtent(width).cy;
  return 2 * FVesket->FrameInset() + content.InsetTop + content.InsetBottom + text + Overhang(text);
}

void VesketWidget::InvalidateRect(const TRect &r, bool erase) {
  VesketHost::InvalidateRect(r, erase);
  // Property setters repaint the whole label; those that change the font or
  // the frames change the size the text needs.
  const int inset = FVesket->FrameInset();
  const std::uint64_t font = FVesket->Font().Revision();
  if (inset != FMeasuredInset || font != FMeasuredFont) {
    FMeasuredInset = inset;
    FMeasuredFont = font;
    ApplyContent(); // the indent may depend on the frames and the font
    Remeasure();
  } else if (r == FVesket->ClientRect()) {
    // Another property changed (images, shadow offset, ...): measure again
    // when asked, the layout asks when it will.
    FHint.reset();
    FLeastHint.reset();
  }
}

void VesketWidget::ApplyControlBounds() {
  // The label sits at (0, 0) of its window, which is this widget; only its
  // size can differ from the widget's, when it sized itself.
  const QSize wanted(std::max(0, FVesket->Width()), std::max(0, FVesket->Height()));
  if (wanted == size())
    return;
  if (parentWidget() && parentWidget()->layout())
    updateGeometry();
  else
    resize(wanted);
}

void VesketWidget::WidgetGeometryChanged() {
  FWindow->SetBounds(0, 0, width(), height());
  if (FVesket->Align() == alNone)
    FVesket->SetBounds(0, 0, width(), height());
}

// The application's look -----------------------------------------------------

void VesketWidget::ApplyFont() {
  const QFont f = font();
  const TFont label = EngineFont(f, QFontInfo(f).pixelSize());
  // The window passes it on to the label while its ParentFont is true.
  FWindow->SetFont(label);
}

void VesketWidget::ApplyPalette() {
  // The link colour follows the palette until the caller sets another.
  const TColor link = ColorOf(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Link));
  if (FVesket->URLColor() == FGivenURLColor) {
    FVesket->SetURLColor(link);
    FGivenURLColor = link;
  }
  update();
}

QPalette VesketWidget::DevicePalette() const {
  // System colours resolve from the group the widget is in; clWindowText,
  // the colour of text the markup gives none, is the window text, as a
  // QLabel's.
  const QPalette own = palette();
  const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
  QPalette p = own;
  for (int role = 0; role < QPalette::NColorRoles; ++role)
    p.setColor(QPalette::Active, static_cast<QPalette::ColorRole>(role),
               own.color(group, static_cast<QPalette::ColorRole>(role)));
  p.setColor(QPalette::Active, QPalette::Text, own.color(group, QPalette::WindowText));
  return p;
}

void VesketWidget::changeEvent(QEvent *e) {
  switch (e->type()) {
  case QEvent::FontChange:
    ApplyFont();
    ApplyContent();
    Remeasure();
    break;
  case QEvent::LayoutDirectionChange:
    ApplyContent();
    break;
  case QEvent::PaletteChange:
  case QEvent::EnabledChange:
    ApplyPalette();
    break;
  case QEvent::StyleChange:
    Remeasure();
    update();
    break;
  default:
    break;
  }
  VesketHost::changeEvent(e);
}

// Links ------------------------------------------------------------------------

std::string VesketWidget::AnchorAt(const QPoint &p, int &index) {
  std::string anchor;
  TRect rect{};
  FVesket->GetAnchorAt(p.x(), p.y(), rect, anchor);
  index = FVesket->HoverAnchorIndex();
  return anchor;
}

void VesketWidget::InteractionFlagsChanged() {
  CursorChanged(FVesket->Cursor());
  if (!LinksByMouse() && !FHovered.isEmpty()) {
    FHovered.clear();
    emit linkHovered(QString());
  }
}

void VesketWidget::CursorChanged(TCursor cursor) {
  // Without links to the mouse, the hand never shows.
  VesketHost::CursorChanged(cursor == crHandPoint && !LinksByMouse() ? crDefault : cursor);
}

void VesketWidget::mousePressEvent(QMouseEvent *e) {
  FPressedAnchor.clear();
  FPressedIndex = -1;
  if (e->button() == Qt::LeftButton && LinksByMouse() && FVesket->Enabled())
    FPressedAnchor = AnchorAt(e->position().toPoint(), FPressedIndex);
  VesketHost::mousePressEvent(e);
}

void VesketWidget::mouseReleaseEvent(QMouseEvent *e) {
  const QPointer<VesketWidget> alive(this);
  VesketHost::mouseReleaseEvent(e);
  if (!alive)
    return;
  // A press that became a selection activates nothing.
  if (e->button() != Qt::LeftButton || FPressedAnchor.empty() || SelectionDragged()) {
    FPressedAnchor.clear();
    FPressedIndex = -1;
    return;
  }
  const std::string pressed = std::move(FPressedAnchor);
  const int pressedIndex = FPressedIndex;
  FPressedAnchor.clear();
  FPressedIndex = -1;
  int index = -1;
  if (!LinksByMouse() || AnchorAt(e->position().toPoint(), index) != pressed || index != pressedIndex)
    return;
  ActivateLink(pressed);
}

void VesketWidget::activateAnchor(int index) {
  // A copy: a slot may change the text, and with it the anchors.
  const std::string href = anchor(index).Href;
  if (!href.empty())
    ActivateLink(href);
}

void VesketWidget::ActivateLink(const std::string &href) {
  // A slot may delete the widget (Qt allows it in its own signals' slots):
  // nothing of it is read once it is gone.
  const QPointer<VesketWidget> alive(this);
  emit linkActivated(QString::fromStdString(href));
  // Only what the label itself treats as a link opens (IsLinkHref):
  // "file:/bin/sh" is activated, never opened.
  if (alive && FOpenExternalLinks && IsLinkHref(href))
    OpenLink(href);
}

void VesketWidget::mouseMoveEvent(QMouseEvent *e) {
  // A slot (on selectionChanged, or the label's anchor events) may delete the widget.
  const QPointer<VesketWidget> alive(this);
  VesketHost::mouseMoveEvent(e);
  if (!alive)
    return;
  // The label shows the hand exactly while the mouse is over an anchor.
  const QString hovered =
      LinksByMouse() && FVesket->Cursor() == crHandPoint ? QString::fromStdString(FVesket->LastAnchor()) : QString();
  if (hovered != FHovered) {
    FHovered = hovered;
    emit linkHovered(hovered);
  }
}

void VesketWidget::leaveEvent(QEvent *e) {
  VesketHost::leaveEvent(e);
  if (!FHovered.isEmpty()) {
    FHovered.clear();
    emit linkHovered(QString());
  }
}

} // namespace vesket
