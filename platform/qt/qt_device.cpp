#include "platform/qt/qt_device.h"

#include <QImage>
#include <QPaintDevice>
#include <QPolygon>
#include <QRawFont>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace vesket {

namespace {

// Coordinates reach the device as any 32-bit value (markup can push text far
// away); QPainter works in fixed point internally, so everything is brought
// into a range it handles exactly. Anything that far out is off every device.
constexpr long long CoordinateLimit = 1 << 22;

int Clamp(long long v) { return static_cast<int>(std::clamp(v, -CoordinateLimit, CoordinateLimit)); }

// The QRect covering r (Right and Bottom exclusive), or an empty QRect.
QRect ToQRect(const TRect &r) {
  const int left = Clamp(r.Left), top = Clamp(r.Top);
  const int right = Clamp(r.Right), bottom = Clamp(r.Bottom);
  if (right <= left || bottom <= top)
    return QRect();
  return QRect(left, top, right - left, bottom - top);
}

// Palette role (and group) for each system colour index the control uses;
// indexes without a role keep the standard scheme.
struct TRole {
  int Index;
  QPalette::ColorGroup Group;
  QPalette::ColorRole Role;
};
constexpr TRole PaletteRoles[] = {
    {0, QPalette::Active, QPalette::Button},           // clScrollBar
    {2, QPalette::Active, QPalette::Highlight},        // clActiveCaption
    {4, QPalette::Active, QPalette::Window},           // clMenu
    {5, QPalette::Active, QPalette::Base},             // clWindow
    {7, QPalette::Active, QPalette::WindowText},       // clMenuText
    {8, QPalette::Active, QPalette::Text},             // clWindowText
    {9, QPalette::Active, QPalette::HighlightedText},  // clCaptionText
    {12, QPalette::Active, QPalette::Window},          // clAppWorkSpace
    {13, QPalette::Active, QPalette::Highlight},       // clHighlight
    {14, QPalette::Active, QPalette::HighlightedText}, // clHighlightText
    {15, QPalette::Active, QPalette::Button},          // clBtnFace
    {16, QPalette::Active, QPalette::Dark},            // clBtnShadow
    {17, QPalette::Disabled, QPalette::Text},          // clGrayText
    {18, QPalette::Active, QPalette::ButtonText},      // clBtnText
    {20, QPalette::Active, QPalette::Light},           // clBtnHighlight
    {21, QPalette::Active, QPalette::Shadow},          // cl3DDkShadow
    {22, QPalette::Active, QPalette::Midlight},        // cl3DLight
    {23, QPalette::Active, QPalette::ToolTipText},     // clInfoText
    {24, QPalette::Active, QPalette::ToolTipBase},     // clInfoBk
};

// Converts a UTF-8 byte string into a reused QString buffer: invalid bytes
// become U+FFFD, NUL bytes stay characters.
void DecodeInto(QString &out, std::string_view text) {
  QStringDecoder decoder(QStringDecoder::Utf8);
  const qsizetype size = static_cast<qsizetype>(text.size());
  out.resize(decoder.requiredSpace(size));
  QChar *begin = out.data();
  QChar *end = decoder.appendToBuffer(begin, QByteArrayView(text.data(), size));
  out.truncate(end - begin);
}

// Line metrics of a face at its pixel size. Ascent and descent are the face's
// own line extent for the platform (usWinAscent and usWinDescent of its OS/2
// table, scaled to the pixel size and rounded), which covers the tall glyphs
// of every script it has; QFontMetrics may report the smaller typographic
// values instead (Tahoma does). Neither is ever below what QFontMetrics says,
// so a face that cannot scale (bitmap strikes only) keeps its real extent.
TFontMetrics FaceMetrics(const QFont &font) {
  const QFontMetrics qm(font);
  TFontMetrics m;
  m.Ascent = qm.ascent();
  m.Descent = qm.descent();
  m.ExternalLeading = std::max(0, qm.leading());
  m.AveCharWidth = qm.averageCharWidth();
  // Some faces report it unscaled (fonts-wine's MS Sans Serif, bitmap strikes
  // only, says 611 at every size); tab stops then measure by an "x" instead.
  if (m.AveCharWidth <= 0 || m.AveCharWidth > 2 * std::max(1, m.Ascent + m.Descent))
    m.AveCharWidth = std::max(1, qm.horizontalAdvance(QLatin1Char('x')));
  const QRawFont raw = QRawFont::fromFont(font);
  const QByteArray os2 = raw.isValid() ? raw.fontTable("OS/2") : QByteArray();
  // The design units of the OS/2 values: unitsPerEm of the head table. A face
  // of bitmap strikes only (fonts-wine's MS Sans Serif) reports its strike
  // size as QRawFont::unitsPerEm, which would leave usWinAscent unscaled.
  const QByteArray head = raw.isValid() ? raw.fontTable("head") : QByteArray();
  const double units =
      head.size() >= 20 ? (static_cast<unsigned>(static_cast<unsigned char>(head[18])) << 8 |
                           static_cast<unsigned char>(head[19]))
                        : 0;
  if (os2.size() >= 78 && units > 0) {
    auto u16 = [&](int at) {
      return static_cast<unsigned>(static_cast<unsigned char>(os2[at])) << 8 | static_cast<unsigned char>(os2[at + 1]);
    };
    const double scale = font.pixelSize() / units;
    m.Ascent = std::max(m.Ascent, static_cast<int>(std::lround(u16(74) * scale)));
    m.Descent = std::max(m.Descent, static_cast<int>(std::lround(u16(76) * scale)));
  }
  return m;
}

} // namespace

TQtDevice::TQtDevice(QPaintDevice &target) : FOwnPainter(std::make_unique<QPainter>()) {
  if (!FOwnPainter->begin(&target))
    throw std::runtime_error("cannot paint on the target device");
  FPainter = FOwnPainter.get();
  Setup();
}

TQtDevice::TQtDevice(QPainter &painter) : FPainter(&painter) {
  if (!painter.isActive())
    throw std::runtime_error("the painter is not active");
  Setup();
}

TQtDevice::~TQtDevice() = default;

void TQtDevice::Setup() {
  // Shapes stay pixel-exact (rectangles and lines cover whole pixels); glyphs
  // are smoothed.
  FPainter->setRenderHint(QPainter::Antialiasing, false);
  FPainter->setRenderHint(QPainter::TextAntialiasing, true);
  FPainter->setRenderHint(QPainter::SmoothPixmapTransform, false);
  FFonts.reserve(CacheSize);
}

void TQtDevice::FollowPalette(const QPalette &palette) { FPalette = palette; }

TRgb TQtDevice::ResolveColor(TColor color) {
  if (FPalette && (color & 0xFF000000u) == clSystemColor) {
    const int index = static_cast<int>(color & 0x00FFFFFFu);
    for (const TRole &role : PaletteRoles)
      if (role.Index == index)
        return FPalette->color(role.Group, role.Role).rgb() & 0xFFFFFFu;
  }
  return ColorToRgb(color);
}

QColor TQtDevice::Color(TColor color) { return QColor(static_cast<QRgb>(ResolveColor(color))); }

TQtDevice::TFontEntry &TQtDevice::Entry(const TFont &font) {
  ++FUseCounter;
  auto matches = [&](const TFontEntry &e) {
    return e.Height == font.Height() && e.Style == font.Style() && e.Name == font.Name();
  };
  if (FLastFont && matches(*FLastFont)) {
    FLastFont->LastUse = FUseCounter;
    return *FLastFont;
  }
  for (auto &e : FFonts) {
    if (matches(*e)) {
      e->LastUse = FUseCounter;
      FLastFont = e.get();
      return *e;
    }
  }

  // A new entry, in a free slot or in place of the least recently used one.
  TFontEntry *entry = nullptr;
  if (FFonts.size() < CacheSize) {
    FFonts.push_back(std::make_unique<TFontEntry>());
    entry = FFonts.back().get();
  } else {
    entry = std::min_element(FFonts.begin(), FFonts.end(), [](const auto &a, const auto &b) {
              return a->LastUse < b->LastUse;
            })->get();
  }
  entry->Name = font.Name();
  entry->Height = font.Height();
  entry->Style = font.Style();
  entry->LastUse = FUseCounter;

  QFont f;
  f.setFamilies({QString::fromStdString(font.Name())});
  f.setBold((font.Style() & fsBold) != 0);
  f.setItalic((font.Style() & fsItalic) != 0);
  f.setUnderline((font.Style() & fsUnderline) != 0);
  f.setStrikeOut((font.Style() & fsStrikeOut) != 0);
  // Text is laid out glyph by glyph as the platform's DrawText does: no
  // ligatures and no kerning. fonts-wine's MS Sans Serif would otherwise turn
  // the "TM" of "HTML" into a trademark sign.
  f.setStyleStrategy(QFont::PreferNoShaping);
  int pixels = std::min(font.PixelHeight(), MaxPixelSize);
  f.setPixelSize(pixels);
  TFontMetrics metrics = FaceMetrics(f);
  if (font.Height() > 0 && metrics.Height() > 0 && metrics.Height() != pixels) {
    // A cell height: scale the em size by how the face's cell relates to its
    // em, then take the neighbour that comes closest.
    const int cell = pixels;
    const int guess =
        std::clamp(static_cast<int>(std::lround(static_cast<double>(cell) * cell / metrics.Height())), 1, MaxPixelSize);
    int best = pixels;
    int bestError = std::abs(metrics.Height() - cell);
    for (int px : {guess, guess - 1, guess + 1}) {
      if (px < 1 || px > MaxPixelSize)
        continue;
      f.setPixelSize(px);
      const int error = std::abs(FaceMetrics(f).Height() - cell);
      if (error < bestError) {
        best = px;
        bestError = error;
      }
    }
    f.setPixelSize(best);
    metrics = FaceMetrics(f);
  }
  entry->Font = f;
  entry->Metrics = QFontMetrics(f);
  entry->Cached = metrics;
  FLastFont = entry;
  return *entry;
}

QFont TQtDevice::QtFont(const TFont &font) { return Entry(font).Font; }

TFontMetrics TQtDevice::Metrics(const TFont &font) { return Entry(font).Cached; }

int TQtDevice::TextWidth(const TFont &font, std::string_view text) {
  if (text.empty())
    return 0;
  TFontEntry &e = Entry(font);
  DecodeInto(FText, text);
  return e.Metrics.horizontalAdvance(FText);
}

void TQtDevice::DrawText(const TTextRun &run) {
  if (!run.Font)
    return;
  TFontEntry &e = Entry(*run.Font);
  QPainter &p = *FPainter;
  const long long width = static_cast<long long>(run.Cell.Right) - run.Cell.Left;
  const int w = static_cast<int>(std::clamp(width, 0LL, CoordinateLimit));
  const int h = e.Cached.Ascent + e.Cached.Descent;
  const int left = Clamp(run.Cell.Left);
  const int baseline = Clamp(static_cast<long long>(run.Cell.Top) + e.Cached.Ascent);
  const bool rotated = run.Escapement % 3600 != 0;

  // Drawn relative to the baseline-left point; only a rotation needs the
  // painter's transformation saved and turned.
  QPoint origin(left, baseline);
  if (rotated) {
    p.save();
    p.translate(origin);
    p.rotate(-run.Escapement / 10.0); // counter-clockwise on a y-down device
    origin = QPoint(0, 0);
  }
  if (run.Background && w > 0)
    p.fillRect(QRect(origin.x(), origin.y() - e.Cached.Ascent, w, h), Color(*run.Background));
  if (!run.Text.empty()) {
    DecodeInto(FText, run.Text);
    p.setFont(e.Font);
    p.setPen(Color(run.Font->Color()));
    p.drawText(origin, FText);
  }
  if (rotated)
    p.restore();
}

void TQtDevice::FillRect(const TRect &r, TColor color) {
  const QRect q = ToQRect(r);
  if (!q.isEmpty())
    FPainter->fillRect(q, Color(color));
}

void TQtDevice::Rectangle(const TRect &r, std::optional<TColor> pen, int penWidth, std::optional<TColor> brush) {
  const QRect q = ToQRect(r);
  if (q.isEmpty())
    return;
  if (brush)
    FPainter->fillRect(q, Color(*brush));
  if (pen) {
    // The outline runs along the outermost pixels of r; a wider pen is
    // centred on that path.
    QPen outline(Color(*pen));
    outline.setWidth(std::max(1, penWidth));
    outline.setJoinStyle(Qt::MiterJoin);
    outline.setCosmetic(penWidth <= 1);
    FPainter->setPen(outline);
    FPainter->setBrush(Qt::NoBrush);
    FPainter->drawRect(q.adjusted(0, 0, -1, -1));
  }
}

void TQtDevice::Line(TPoint from, TPoint to, TColor color, int width) {
  // A flat cap leaves out the end point, as LineTo does.
  QPen pen(Color(color));
  pen.setWidth(std::max(1, width));
  pen.setCapStyle(Qt::FlatCap);
  pen.setCosmetic(width <= 1);
  FPainter->setPen(pen);
  FPainter->drawLine(QPoint(Clamp(from.X), Clamp(from.Y)), QPoint(Clamp(to.X), Clamp(to.Y)));
}

void TQtDevice::InvertFocusRect(const TRect &r) {
  const QRect q = ToQRect(r);
  if (q.isEmpty())
    return;
  // Only pixels that exist are visited, so a huge frame costs no more than the
  // device's border.
  QPaintDevice *device = FPainter->device();
  const QRect visible = device ? q.intersected(QRect(0, 0, device->width(), device->height())) : q;
  if (visible.isEmpty())
    return;
  const int l = q.left(), t = q.top(), r2 = q.right(), b = q.bottom();
  QPolygon dots;
  auto dot = [&](int x, int y) {
    if (((x + y) & 1) == 0 && visible.contains(x, y))
      dots << QPoint(x, y);
  };
  // Each pixel of the frame once: the corners belong to the top and bottom rows.
  for (int x = std::max(l, visible.left()); x <= std::min(r2, visible.right()); ++x) {
    dot(x, t);
    if (b != t)
      dot(x, b);
  }
  for (int y = std::max(t + 1, visible.top()); y <= std::min(b - 1, visible.bottom()); ++y) {
    dot(l, y);
    if (r2 != l)
      dot(r2, y);
  }
  if (dots.isEmpty())
    return;
  FPainter->save();
  FPainter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  QPen pen(Qt::white);
  pen.setCosmetic(true);
  pen.setWidth(1);
  FPainter->setPen(pen);
  FPainter->drawPoints(dots);
  FPainter->restore();
}

void TQtDevice::DrawPixmap(const TRect &r, const TPixmap &pixmap, std::string_view) {
  const QRect q = ToQRect(r);
  if (q.isEmpty() || pixmap.Empty() ||
      pixmap.Pixels.size() < static_cast<std::size_t>(pixmap.Width) * static_cast<std::size_t>(pixmap.Height))
    return;
  // A view on the pixels, not a copy: the image lives only for this call.
  const QImage image(reinterpret_cast<const uchar *>(pixmap.Pixels.data()), pixmap.Width, pixmap.Height,
                     static_cast<qsizetype>(pixmap.Width) * 4, QImage::Format_ARGB32);
  FPainter->drawImage(q, image);
}

void TQtDevice::SetClip(const std::optional<TRect> &r) {
  if (!r) {
    FPainter->setClipping(false);
    return;
  }
  // An empty rectangle clips everything away.
  FPainter->setClipRect(ToQRect(*r), Qt::ReplaceClip);
}

} // namespace vesket
