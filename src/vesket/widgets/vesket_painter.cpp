#include "vesket/widgets/vesket_painter.h"

#include "vesket/control/kept_text.h"
#include "vesket/engine/engine.h"
#include "vesket/engine/kept_paint.h"
#include "vesket/engine/layout.h"
#include "vesket/platform/canvas.h"
#include "vesket/platform/qt/qt_device.h"
#include "vesket/platform/qt/qt_fonts.h"

#include <QFontInfo>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <vector>

namespace vesket {

namespace {

// Lines wrap nowhere narrower than this when no width is set; the layout
// rectangle is this tall, so that no line is cut.
constexpr int Unlimited = 1 << 20;

TColor ColorOf(const QColor &c) {
  return static_cast<TColor>(c.red()) | static_cast<TColor>(c.green()) << 8 | static_cast<TColor>(c.blue()) << 16;
}

// Every text a painter is given gets a number of its own, so that the kept
// layouts tell a new text from theirs without comparing the two.
std::uint64_t NextRevision() {
  static std::atomic<std::uint64_t> counter{0};
  return ++counter;
}

// The canvas painters measure on: a Qt device on a one-pixel image, one per
// thread (the Qt device's caches are per thread too).
struct TMeasuring {
  QImage Image{1, 1, QImage::Format_ARGB32_Premultiplied};
  TQtDevice Device{Image};
  TCanvas Canvas{Device};
};

TCanvas &MeasuringCanvas() {
  thread_local TMeasuring measuring;
  return measuring.Canvas;
}

// The engine's font for a QFont: its family, pixel size and style bits. The
// last few are kept (a view's items share one QFont, compared by its shared
// data first): finding a pixel size by QFontInfo costs a font match.
TFont EngineFontOf(const QFont &f) {
  struct TKnown {
    QFont Font;
    TFont Engine;
  };
  thread_local std::vector<TKnown> known;
  for (const TKnown &k : known)
    if (k.Font == f && k.Font.resolveMask() == f.resolveMask())
      return k.Engine;
  const TFont font = EngineFont(f, f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize());
  if (known.size() >= 8)
    known.erase(known.begin());
  known.push_back({f, font});
  return font;
}

// The palette a device resolves system colours from for a painter's palette
// and text colour: the Active group (qt_device.h) takes the colours of the
// group the palette is in, and Text the text colour. The last few are kept,
// shared by the painters of one view (a palette is compared by its shared
// data).
QPalette DevicePaletteOf(const QPalette &palette, const QColor &text) {
  struct TKnown {
    QPalette Source;
    QPalette::ColorGroup Group;
    QColor Text;
    QPalette Device;
  };
  thread_local std::vector<TKnown> known;
  const QPalette::ColorGroup group = palette.currentColorGroup();
  for (const TKnown &k : known)
    if (k.Source.isCopyOf(palette) && k.Group == group && k.Text == text)
      return k.Device;
  QPalette colours = palette;
  if (group != QPalette::Active)
    for (int role = 0; role < QPalette::NColorRoles; ++role)
      colours.setColor(QPalette::Active, static_cast<QPalette::ColorRole>(role),
                       palette.color(group, static_cast<QPalette::ColorRole>(role)));
  colours.setColor(QPalette::Active, QPalette::Text, text);
  colours.setCurrentColorGroup(QPalette::Active);
  if (known.size() >= 8)
    known.erase(known.begin());
  known.push_back({palette, group, text, colours});
  return colours;
}

// Heap bytes of one kept layout's line, besides its state: the line record and
// the state's own heap (font names, the open anchor's href), estimated.
constexpr std::size_t LineHeapEstimate = 64 + 96;

} // namespace

struct VesketPainter::Private {
  std::string Markup;
  std::uint64_t Revision = NextRevision();
  QFont Font;
  TFont EngineFont;
  QPalette Palette;
  QColor TextColor, LinkColor; // invalid: the palette's
  bool HoverLook = true;
  int Width = -1;

  // What the text laid out in Width gave: extents, anchors, plain text.
  mutable bool Measured = false;
  mutable int ExtentX = 0, ExtentY = 0, LinkCount = 0;
  mutable std::string PlainText;
  // The kept layouts and the recording of the plain look (no hovered or
  // focused anchor), made when first needed: the same object, and the same
  // calls, a VesketWidget's label paints and probes through.
  mutable TKeptText Kept;

  // The palette the device resolves system colours from, for the plain and
  // the selected look, made when first needed.
  mutable QPalette DeviceColours[2];
  mutable bool DeviceColoursValid[2] = {false, false};

  Private() : EngineFont(EngineFontOf(Font)) {}
  Private(const Private &o)
      : Markup(o.Markup), Revision(o.Revision), Font(o.Font), EngineFont(o.EngineFont), Palette(o.Palette),
        TextColor(o.TextColor), LinkColor(o.LinkColor), HoverLook(o.HoverLook), Width(o.Width), Measured(o.Measured),
        ExtentX(o.ExtentX), ExtentY(o.ExtentY), LinkCount(o.LinkCount), PlainText(o.PlainText) {}

  void SetFont(const QFont &f) {
    Font = f;
    EngineFont.Assign(EngineFontOf(f));
  }

  void ColoursChanged() { DeviceColoursValid[0] = DeviceColoursValid[1] = false; }

  // System colours resolve from the Active group (qt_device.h): it takes the
  // colours of the group the palette is in.
  const QPalette &DevicePalette(bool selected) const {
    const int k = selected ? 1 : 0;
    if (!DeviceColoursValid[k]) {
      DeviceColours[k] = DevicePaletteOf(Palette, Text(selected));
      DeviceColoursValid[k] = true;
    }
    return DeviceColours[k];
  }

  // A change of what the lines are laid out with.
  void LayoutChanged() {
    Measured = false;
    PlainText.clear();
    Kept.Release(true); // the recording's room serves the next one
  }

  int LayoutWidth() const { return Width > 0 ? Width : Unlimited; }
  TRect Bounds(QPoint at) const { return Rect(at.x(), at.y(), at.x() + LayoutWidth(), at.y() + Unlimited); }

  QColor Text(bool selected) const {
    if (selected)
      return Palette.color(QPalette::HighlightedText);
    return TextColor.isValid() ? TextColor : Palette.color(QPalette::Text);
  }
  QColor Link(bool selected) const {
    if (selected)
      return Palette.color(QPalette::HighlightedText);
    return LinkColor.isValid() ? LinkColor : Palette.color(QPalette::Link);
  }

  TRenderOptions Options(const PaintState &state) const {
    TRenderOptions o;
    o.HoverOnly = HoverLook;
    const int hovered = state.hoveredAnchor >= 0 ? state.hoveredAnchor : state.focusedAnchor;
    o.HoverIndex = hovered >= 0 ? hovered + 1 : -1;
    o.FocusedIndex = state.focusedAnchor;
    o.BlinkVisible = true;
    o.URLColor = ColorOf(Link(state.selected));
    return o;
  }

  void Note(TRenderResult &&r) const {
    ExtentX = r.ExtentX;
    ExtentY = r.ExtentY;
    LinkCount = r.LinkCount;
    PlainText = std::move(r.PlainText);
    Measured = true;
  }

  // The display list of the plain look, selected or not, recorded when
  // missing; false when the text cannot be drawn from one.
  bool EnsureDisplay(bool selected) const {
    PaintState state;
    state.selected = selected;
    const TRenderOptions options = Options(state);
    if (Kept.Recorded(options.URLColor))
      return true;
    if (Kept.RecordFailed())
      return false;
    TRenderResult r;
    const bool recorded = Kept.Record(MeasuringCanvas().Device(), EngineFont, Markup, Bounds({0, 0}), options, r);
    Note(std::move(r));
    return recorded;
  }

  void PaintAt(QPainter &painter, QPoint at, const QRect &clip, const PaintState &state) const {
    TQtDevice device(painter);
    // Text without a colour of its own is clWindowText, which resolves to the
    // palette's Text role.
    device.FollowPalette(DevicePalette(state.selected));
    if (clip.isValid())
      device.SetVisibleArea(clip);
    if (state.hoveredAnchor < 0 && state.focusedAnchor < 0 && EnsureDisplay(state.selected)) {
      Kept.Replay(device, at.x(), at.y());
      return;
    }
    // Other looks are drawn by the engine, from the layout the last such
    // paint kept.
    TCanvas canvas(device);
    canvas.Font().Assign(EngineFont);
    canvas.Brush().SetStyle(bsClear);
    std::vector<TRect> area;
    if (clip.isValid())
      area.push_back(Rect(clip.left(), clip.top(), clip.right() + 1, clip.bottom() + 1));
    TRenderResult r;
    Kept.Paint(canvas, Markup, Revision, Bounds(at), Options(state), area, r);
    if (!Measured)
      Note(std::move(r));
  }

  void Measure() const {
    if (Measured)
      return;
    TCanvas &canvas = MeasuringCanvas();
    canvas.Font().Assign(EngineFont);
    TRenderOptions o = Options({});
    o.SizeOnly = true;
    Note(Render(canvas, Markup, Rect(0, 0, LayoutWidth(), 0), o));
  }
};

VesketPainter::VesketPainter() : d(std::make_unique<Private>()) {}
VesketPainter::VesketPainter(const QString &markup) : VesketPainter() { setMarkup(markup); }
VesketPainter::VesketPainter(const VesketPainter &other) : d(std::make_unique<Private>(*other.d)) {}
VesketPainter &VesketPainter::operator=(const VesketPainter &other) {
  if (this != &other)
    d = std::make_unique<Private>(*other.d);
  return *this;
}
VesketPainter::VesketPainter(VesketPainter &&other) noexcept : d(std::move(other.d)) {}
VesketPainter &VesketPainter::operator=(VesketPainter &&other) noexcept {
  std::swap(d, other.d);
  return *this;
}
VesketPainter::~VesketPainter() = default;

// A moved-from painter is given a fresh state when used again.
VesketPainter::Private &VesketPainter::impl() const {
  if (!d)
    d = std::make_unique<Private>();
  return *d;
}

QString VesketPainter::markup() const {
  impl();
  return QString::fromStdString(d->Markup);
}

const std::string &VesketPainter::markupUtf8() const {
  impl();
  return d->Markup;
}

void VesketPainter::setMarkup(const QString &markup) {
  impl();
  // UTF-8 into a buffer of the thread's, so that a painter given one text
  // after another (a cache's entries are) keeps its own buffer.
  thread_local std::string utf8;
  const char16_t *p = reinterpret_cast<const char16_t *>(markup.utf16()), *end = p + markup.size();
  utf8.resize(static_cast<std::size_t>(markup.size()) * 3); // the most a UTF-16 unit takes
  char *out = utf8.data();
  while (p < end) {
    char32_t c = *p++;
    if (c < 0x80) {
      *out++ = static_cast<char>(c);
      continue;
    }
    if (c >= 0xD800 && c < 0xDC00 && p < end && *p >= 0xDC00 && *p < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (*p++ - 0xDC00); // four bytes for two units
    else if (c >= 0xD800 && c < 0xE000)
      c = 0xFFFD; // a lone surrogate
    if (c < 0x800) {
      *out++ = static_cast<char>(0xC0 | (c >> 6));
    } else if (c < 0x10000) {
      *out++ = static_cast<char>(0xE0 | (c >> 12));
      *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    } else {
      *out++ = static_cast<char>(0xF0 | (c >> 18));
      *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  utf8.resize(static_cast<std::size_t>(out - utf8.data()));
  if (utf8 == d->Markup)
    return;
  d->Markup.assign(utf8);
  d->Revision = NextRevision();
  d->LayoutChanged();
}

void VesketPainter::setMarkupUtf8(std::string markup) {
  impl();
  if (markup == d->Markup)
    return;
  d->Markup = std::move(markup);
  d->Revision = NextRevision();
  d->LayoutChanged();
}

QFont VesketPainter::font() const {
  impl();
  return d->Font;
}

void VesketPainter::setFont(const QFont &font) {
  impl();
  if (font == d->Font && font.resolveMask() == d->Font.resolveMask())
    return;
  const TFont before = d->EngineFont;
  d->SetFont(font);
  if (!before.SameAs(d->EngineFont))
    d->LayoutChanged();
}

QPalette VesketPainter::palette() const {
  impl();
  return d->Palette;
}

void VesketPainter::setPalette(const QPalette &palette) {
  impl();
  if (palette.isCopyOf(d->Palette) && palette.currentColorGroup() == d->Palette.currentColorGroup())
    return;
  d->Palette = palette;
  d->ColoursChanged();
}

QColor VesketPainter::textColor() const {
  impl();
  return d->Text(false);
}

void VesketPainter::setTextColor(const QColor &color) {
  impl();
  d->TextColor = color;
  d->ColoursChanged();
}

QColor VesketPainter::linkColor() const {
  impl();
  return d->Link(false);
}

void VesketPainter::setLinkColor(const QColor &color) {
  impl();
  d->LinkColor = color;
}

bool VesketPainter::hoverLook() const {
  impl();
  return d->HoverLook;
}

void VesketPainter::setHoverLook(bool on) {
  impl();
  d->HoverLook = on;
}

int VesketPainter::width() const {
  impl();
  return d->Width;
}

void VesketPainter::setWidth(int width) {
  impl();
  width = width > 0 ? width : -1;
  if (width == d->Width)
    return;
  d->Width = width;
  d->LayoutChanged();
}

QSize VesketPainter::size() const {
  impl();
  d->Measure();
  return {d->ExtentX + 2, d->ExtentY};
}

int VesketPainter::heightForWidth(int width) const {
  impl();
  if ((width > 0 ? width : -1) == d->Width)
    return size().height();
  TCanvas &canvas = MeasuringCanvas();
  canvas.Font().Assign(d->EngineFont);
  TRenderOptions o = d->Options({});
  o.SizeOnly = true;
  return Render(canvas, d->Markup, Rect(0, 0, width > 0 ? width : Unlimited, 0), o).ExtentY;
}

void VesketPainter::paint(QPainter *painter, const QPoint &at, const QRect &clip, const PaintState &state) const {
  impl();
  if (!painter || !painter->isActive())
    return;
  if (!clip.isValid()) {
    d->PaintAt(*painter, at, clip, state);
    return;
  }
  painter->save();
  painter->setClipRect(clip, Qt::IntersectClip);
  d->PaintAt(*painter, at, clip, state);
  painter->restore();
}

void VesketPainter::paint(QPainter *painter, const QRect &rect, Qt::Alignment alignment,
                          const PaintState &state) const {
  impl();
  if (!painter || !painter->isActive() || rect.isEmpty())
    return;
  // The plain look's recording measures the text on the way.
  if (state.hoveredAnchor < 0 && state.focusedAnchor < 0)
    d->EnsureDisplay(state.selected);
  const QSize extent = size();
  const QPoint at = placeIn(rect, alignment);
  // Clipped only where the text reaches past the rectangle.
  if (at.x() + extent.width() <= rect.right() + 1 && at.y() + extent.height() <= rect.bottom() + 1)
    d->PaintAt(*painter, at, QRect(), state);
  else
    paint(painter, at, rect, state);
}

QPoint VesketPainter::placeIn(const QRect &rect, Qt::Alignment alignment) const {
  const QSize extent = size();
  QPoint at = rect.topLeft();
  if (alignment & Qt::AlignHCenter)
    at.rx() += (rect.width() - extent.width()) / 2;
  else if (alignment & Qt::AlignRight)
    at.rx() += rect.width() - extent.width();
  if (alignment & Qt::AlignVCenter)
    at.ry() += (rect.height() - extent.height()) / 2;
  else if (alignment & Qt::AlignBottom)
    at.ry() += rect.height() - extent.height();
  return {std::max(at.x(), rect.left()), std::max(at.y(), rect.top())};
}

VesketPainter::Anchor VesketPainter::anchorAt(const QPoint &pos) const {
  impl();
  Anchor anchor;
  if (pos.x() < 0 || pos.y() < 0)
    return anchor;
  TCanvas &canvas = MeasuringCanvas();
  canvas.Font().Assign(d->EngineFont);
  canvas.Brush().SetStyle(bsClear);
  TRenderOptions o = d->Options({});
  o.ProbeOnly = true;
  o.HitX = pos.x();
  o.HitY = pos.y();
  o.URLColor = clWhite; // a probe reads no colour
  TRenderResult r;
  d->Kept.Probe(canvas, d->Markup, d->Revision, d->Bounds({0, 0}), o, r);
  if (!d->Measured)
    d->Note(std::move(r));
  if (!r.Result || r.HitHref.empty())
    return anchor;
  anchor.index = r.HitIndex >= 1 ? r.HitIndex - 1 : -1;
  anchor.href = QString::fromStdString(r.HitHref);
  anchor.rect = QRect(QPoint(r.HitRect.Left, r.HitRect.Top), QPoint(r.HitRect.Right - 1, r.HitRect.Bottom - 1));
  return anchor;
}

int VesketPainter::anchorCount() const {
  impl();
  d->Measure();
  return d->LinkCount;
}

QString VesketPainter::plainText() const {
  impl();
  d->Measure();
  return QString::fromStdString(d->PlainText);
}

std::size_t VesketPainter::memoryUsage() const {
  impl();
  // Each heap block costs the allocator's header besides its bytes.
  constexpr std::size_t block = 16;
  std::size_t bytes =
      sizeof(VesketPainter) + sizeof(Private) + d->Markup.capacity() + d->PlainText.capacity() + 3 * block;
  const std::size_t text = d->Markup.size();
  if (const TKeptPaint *paint = d->Kept.PaintLayout()) {
    bytes += sizeof(TKeptPaint);
    if (paint->Kept())
      bytes += 2 * text + paint->LineCount() * (sizeof(TLineState) + LineHeapEstimate) + d->PlainText.size() +
               paint->DisplayBytes();
  }
  if (const std::size_t recording = d->Kept.RecordingBytes())
    bytes += recording + 4 * block;
  for (int slot = 0; slot < 2; ++slot)
    if (const TKeptLayout *probe = d->Kept.ProbeLayout(slot)) {
      bytes += sizeof(TKeptLayout);
      if (probe->Kept())
        bytes += 2 * text + probe->LineCount() * LineHeapEstimate + probe->StartCount() * sizeof(TLineState) +
                 d->PlainText.size() + probe->NoteBytes();
    }
  return bytes;
}

void VesketPainter::releaseLayouts() const {
  impl();
  d->Kept.Release();
}

} // namespace vesket
