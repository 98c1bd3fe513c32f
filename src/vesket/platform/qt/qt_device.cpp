#include "vesket/platform/qt/qt_device.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPolygon>
#include <QRawFont>
#include <QStringDecoder>
#include <QTextLayout>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <cstring>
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

// The advance of a text longer than a word. Qt shapes a long text in time and
// memory that grow faster than its length, and its 26.6 fixed-point width
// overflows past about 33 million pixels; so the text is measured in pieces of
// AdvancePiece characters whose exact advances are added. A text of one piece
// measures as QFontMetrics says; in a longer one a kerning pair across a cut
// is not counted (a fraction of a pixel every AdvancePiece characters).
constexpr qsizetype AdvancePiece = 4096;

int LongAdvance(const QFont &font, const QString &text) {
  const QFontMetricsF exact(font);
  double sum = 0;
  for (qsizetype from = 0; from < text.size();) {
    qsizetype length = std::min(AdvancePiece, text.size() - from);
    if (from + length < text.size() && text.at(from + length - 1).isHighSurrogate())
      ++length; // a surrogate pair stays whole
    sum += exact.horizontalAdvance(text.mid(from, length));
    from += length;
  }
  return static_cast<int>(std::clamp(std::round(sum), 0.0, static_cast<double>(1 << 30)));
}

// Converts a UTF-8 byte string into a reused QString buffer: invalid bytes
// become U+FFFD, NUL bytes stay characters.
void DecodeInto(QString &out, std::string_view text) {
  // ASCII, most words, widens byte by byte.
  const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
  const std::size_t n = text.size();
  std::size_t ascii = 0;
  while (ascii < n && bytes[ascii] < 0x80)
    ++ascii;
  if (ascii == n) {
    out.resize(static_cast<qsizetype>(n));
    QChar *to = out.data();
    for (std::size_t i = 0; i < n; ++i)
      to[i] = QChar(static_cast<char16_t>(bytes[i]));
    return;
  }
  QStringDecoder decoder(QStringDecoder::Utf8);
  const qsizetype size = static_cast<qsizetype>(text.size());
  out.resize(decoder.requiredSpace(size));
  QChar *begin = out.data();
  QChar *end = decoder.appendToBuffer(begin, QByteArrayView(text.data(), size));
  out.truncate(end - begin);
}

// Shapes stay pixel-exact (rectangles and lines cover whole pixels); glyphs
// are smoothed.
void SetUpPainter(QPainter &painter) {
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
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
      head.size() >= 20
          ? (static_cast<unsigned>(static_cast<unsigned char>(head[18])) << 8 | static_cast<unsigned char>(head[19]))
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

// The average ink of the rows of "l" and "I" drawn in font at MeasureSize
// pixels: the width of their stems, in pixels.
double StemWidth(QFont font) {
  constexpr int MeasureSize = 16;
  font.setPixelSize(MeasureSize);
  font.setUnderline(false);
  font.setStrikeOut(false);
  QImage image(4 * MeasureSize, 2 * MeasureSize, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  {
    QPainter p(&image);
    SetUpPainter(p);
    p.setFont(font);
    p.setPen(QColor(Qt::black));
    p.drawText(QPoint(MeasureSize / 2, 3 * MeasureSize / 2), QStringLiteral("l I"));
  }
  double ink = 0;
  int rows = 0;
  for (int y = 0; y < image.height(); ++y) {
    const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
    double dark = 0;
    for (int x = 0; x < image.width(); ++x)
      dark += (255 - qGray(row[x])) / 255.0;
    if (dark > 0.25) {
      ink += dark;
      ++rows;
    }
  }
  return rows > 0 ? ink / rows : 0;
}

// Whether the bold of font's face is too thin to tell from its regular: its
// stems less than a quarter wider. fonts-wine's Tahoma Bold draws stems as
// wide as Tahoma's. Measured once per face (family and italic).
bool BoldIsThin(const QFont &font) {
  thread_local QHash<QString, bool> known;
  const QString key = font.families().value(0) + (font.italic() ? QStringLiteral("/i") : QString());
  const auto it = known.constFind(key);
  if (it != known.constEnd())
    return *it;
  QFont regular = font;
  regular.setBold(false);
  QFont bold = font;
  bold.setBold(true);
  const double plain = StemWidth(regular);
  const bool thin = StemWidth(bold) < 1.25 * plain;
  known.insert(key, thin);
  return thin;
}

// How QPainter::drawText decorates text of a font (underline, strike-out),
// found by drawing decorated blanks once: the rows it fills, from the
// baseline, over the columns floor(x) .. floor(x + advance) - 1 of a text at x.
// Usable is false where the drawing did not fit that description; text of
// such a font is drawn by QPainter::drawText.
struct TDecoration {
  bool Known = false;
  bool Usable = false;
  std::vector<std::pair<int, int>> Rows; // [top, bottom) from the baseline
};

// Whether text holds characters that are drawn wrong unless shaped as a
// whole: the Arabic, Syriac, Thaana, NKo, Samaritan and Mandaic blocks, the
// scripts of India and South-East Asia, Tibetan, Myanmar, Khmer, Mongolian
// and their neighbours, the marks (points, cantillation) of Hebrew, and
// emoji sequences.
// Latin, Greek, Cyrillic, Hebrew letters alone, CJK and the rest are laid out
// one character after the other. Decided on the UTF-8 bytes, so a cached word
// is found without decoding it.
bool NeedsShaping(std::string_view text) {
  const auto *p = reinterpret_cast<const unsigned char *>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const unsigned char c = p[i];
    if (c < 0xD6) // ASCII, continuation bytes, and everything below U+0580
      continue;
    const unsigned char c1 = p[i + 1];
    if (c == 0xD6 && c1 >= 0x91) // Hebrew marks U+0591..U+05BF
      return true;
    if (c == 0xD7 && c1 <= 0x87) // Hebrew marks U+05C0..U+05C7
      return true;
    if (c >= 0xD8 && c <= 0xDF) // U+0600..U+07FF
      return true;
    if (c == 0xE0 && c1 >= 0xA0) // U+0800..U+0FFF: Samaritan to Tibetan
      return true;
    if (c == 0xE1 && (c1 <= 0x83 || (c1 >= 0x9C && c1 <= 0xB3))) // Myanmar; Tagalog to Sundanese
      return true;
    if (c == 0xEA && c1 >= 0xA0 && c1 <= 0xAF) // U+A800..U+ABFF: Syloti Nagri to Meetei Mayek
      return true;
    // What makes emoji into sequences, ligatures of a colour emoji face: the
    // joiner U+200D (families), skin tones U+1F3FB..U+1F3FF, regional
    // indicators U+1F1E6..U+1F1FF (flags), the keycap U+20E3, the emoji
    // presentation selector U+FE0F and tags U+E0020..U+E007F. A lone emoji
    // is laid out as any other character.
    const unsigned char c2 = i + 2 < n ? p[i + 2] : 0, c3 = i + 3 < n ? p[i + 3] : 0;
    if ((c == 0xE2 && c1 == 0x80 && c2 == 0x8D) || (c == 0xE2 && c1 == 0x83 && c2 == 0xA3) ||
        (c == 0xEF && c1 == 0xB8 && c2 == 0x8F) || (c == 0xF3 && c1 == 0xA0 && c2 == 0x80 && c3 >= 0xA0) ||
        (c == 0xF3 && c1 == 0xA0 && c2 == 0x81 && c3 <= 0xBF) ||
        (c == 0xF0 && c1 == 0x9F && c2 == 0x8F && c3 >= 0xBB) || (c == 0xF0 && c1 == 0x9F && c2 == 0x87 && c3 >= 0xA6))
      return true;
  }
  return false;
}

// A QFont and its metrics for one (name, height, style).
struct TFontEntry {
  bool Valid = false;
  std::string Name;
  int Height = 0;
  TFontStyles Style = 0;
  // Never reused in a thread: words are keyed by it, shaped ones by Id + 1.
  std::uint64_t Id = 0;
  QFont Font;
  QFontMetrics Metrics{QFont()};
  // The same font shaping as Qt does by default (joining, marks, conjuncts),
  // for words that need it.
  QFont Shaped;
  QFontMetrics ShapedMetrics{QFont()};
  TFontMetrics Cached;
  TDecoration Decoration;
  bool Embolden = false; // bold, in a face whose bold is no bolder than its regular
  std::uint64_t LastUse = 0;
  // The face Font draws the characters it has with, and its key (see
  // TTextCache::FaceKey); found on the first word laid out from advances.
  bool PrimaryKnown = false;
  QRawFont Primary;
  std::uint64_t PrimaryKey = 0; // 0: no such face, every word is laid out by QTextLayout
  // The bounding boxes of the primary face's first BoundsKept glyphs, as
  // they are met (a negative width: not yet asked for).
  static constexpr quint32 BoundsKept = 512;
  std::vector<QRectF> Bounds;
  QRectF GlyphBounds(quint32 index) {
    if (index >= BoundsKept)
      return Primary.boundingRect(index);
    if (index >= Bounds.size())
      Bounds.resize(index + 1, QRectF(0, 0, -1, -1));
    if (Bounds[index].width() < 0)
      Bounds[index] = Primary.boundingRect(index);
    return Bounds[index];
  }
};

// What the cache keeps of one text in one font: its width once measured, its
// glyphs once drawn.
struct TWord {
  enum TShape : std::uint8_t {
    Unshaped,
    Glyphs, // one run of glyphs of one face, left to right
    Direct, // drawn by QPainter::drawText (several faces, right-to-left text, ...)
  };
  int Width = -1; // -1: not measured yet
  TShape Shape = Unshaped;
  QRawFont Face;
  std::uint64_t FaceKey = 0; // the same for the same face (TTextCache::FaceKey)
  QList<quint32> Indexes;
  QList<QPointF> Positions; // from the baseline-left point of the text
  qreal Advance = 0;        // the sum of the advances: where text after it would start
  QRect Ink;                // every pixel the glyphs may touch, from the baseline-left point
  // For words drawn directly: where QPainter::drawText's glyphs reach, from
  // the baseline-left point, once asked for (DirectInk).
  bool DirectInkKnown = false;
  QRect DirectInk;
};

// A hash of the text mixed with the font, from at most a few loads: words
// are short, so short texts are read as two overlapping pieces.
std::uint64_t Load(const char *p, std::size_t n) {
  std::uint64_t v = 0;
  std::memcpy(&v, p, n);
  return v;
}

std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
  h = (h ^ v) * 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 32);
}

std::uint64_t WordHash(std::uint64_t font, std::string_view text) {
  const char *p = text.data();
  std::size_t n = text.size();
  std::uint64_t h = Mix(0xCBF29CE484222325ull ^ n, font);
  if (n >= 8) {
    for (; n > 8; p += 8, n -= 8)
      h = Mix(h, Load(p, 8));
    return Mix(h, Load(p + n - 8, 8)); // the last eight, overlapping what was read
  }
  if (n >= 4)
    return Mix(h, Load(p, 4) << 32 | Load(p + n - 4, 4));
  if (n > 0)
    return Mix(h, static_cast<std::uint64_t>(static_cast<unsigned char>(p[0])) << 16 |
                      static_cast<std::uint64_t>(static_cast<unsigned char>(p[n / 2])) << 8 |
                      static_cast<unsigned char>(p[n - 1]));
  return h;
}

// One generation of words: entries in order of insertion and an open-address
// index of them (linear probing, at most half full).
class TWordTable {
public:
  struct TEntry {
    TEntry(std::uint64_t font, std::string_view text, TWord &&word) : Font(font), Text(text), Word(std::move(word)) {}
    std::uint64_t Font;
    std::string Text;
    TWord Word;
  };

  std::size_t Size() const { return FSize; }

  TEntry *Find(std::uint64_t hash, std::uint64_t font, std::string_view text) {
    if (FSlots.empty())
      return nullptr;
    const std::size_t mask = FSlots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const TSlot &slot = FSlots[i];
      if (!slot.Entry)
        return nullptr;
      if (slot.Hash == hash && slot.Entry->Font == font && slot.Entry->Text == text)
        return slot.Entry;
    }
  }

  TEntry &Insert(std::uint64_t hash, std::uint64_t font, std::string_view text, TWord &&word) {
    if ((FSize + 1) * 2 > FSlots.size())
      Grow();
    if (FBlocks.empty() || FBlocks.back().size() == BlockEntries) {
      FBlocks.emplace_back();
      FBlocks.back().reserve(BlockEntries);
    }
    TEntry &entry = FBlocks.back().emplace_back(font, text, std::move(word));
    ++FSize;
    Place(hash, &entry);
    return entry;
  }

  void Clear() {
    FBlocks.clear();
    FSize = 0;
    FSlots.clear();
  }

private:
  struct TSlot {
    std::uint64_t Hash = 0;
    TEntry *Entry = nullptr; // in FBlocks; none when the slot is free
  };

  void Place(std::uint64_t hash, TEntry *entry) {
    const std::size_t mask = FSlots.size() - 1;
    std::size_t i = hash & mask;
    while (FSlots[i].Entry)
      i = (i + 1) & mask;
    FSlots[i] = TSlot{hash, entry};
  }

  void Grow() {
    std::vector<TSlot> old = std::move(FSlots);
    FSlots.assign(std::max<std::size_t>(64, old.size() * 2), TSlot{});
    for (const TSlot &slot : old)
      if (slot.Entry)
        Place(slot.Hash, slot.Entry);
  }

  // The entries in order of insertion, in blocks that never grow past the
  // room they were made with: the entries keep their addresses while the
  // table grows.
  static constexpr std::size_t BlockEntries = 256;
  std::vector<std::vector<TEntry>> FBlocks;
  std::size_t FSize = 0;
  std::vector<TSlot> FSlots;
};

// The fonts and words the devices of one thread share. Fonts: the 32 most
// recently used. Words: two generations; a word is looked up in the current
// one, then in the previous one (and moved up); when the current one is full
// it becomes the previous one and the old previous one is dropped. So the
// cache holds at most two generations of words, each of at most
// GenerationWords entries or about GenerationBytes bytes.
class TTextCache {
public:
  static constexpr std::size_t FontSlots = 32;
  static constexpr std::size_t GenerationWords = 4096;
  static constexpr std::size_t GenerationBytes = std::size_t{1} << 21;

  TFontEntry &Font(const TFont &font) {
    ++FUseCounter;
    // The same shape revision is the same face, height and style.
    if (FLast && FLastRevision == font.ShapeRevision()) {
      FLast->LastUse = FUseCounter;
      return *FLast;
    }
    return FindFont(font);
  }
  // The entry of text in font, shaped or not, made empty when new. Valid
  // until the next call.
  TWord &Word(const TFontEntry &font, std::string_view text, bool shaped);
  // Counts the memory a word's glyphs take against the current generation.
  void Grew(std::size_t bytes) { FBytes += bytes; }
  // The width of the last text too long to keep among the words, when it was
  // text in font (-1 otherwise): the canvas measures a long word several times
  // in a row, and shaping it is what costs.
  int LongWidth(const TFontEntry &font, std::string_view text) const {
    return font.Id == FLongFont && text == FLongText ? FLongWidth : -1;
  }
  void KeepLongWidth(const TFontEntry &font, std::string_view text, int width) {
    FLongFont = font.Id;
    FLongText.assign(text);
    FLongWidth = width;
  }
  // A number for face, the same for every QRawFont equal to it as long as the
  // face stays among the last FaceSlots faces asked for, and never given to
  // another face in the thread: batches compare faces by their keys, for a
  // comparison of QRawFonts costs a call and copying one an atomic count. A
  // face forgotten and met again gets a new key, whose words then only miss
  // joining the batches of the old one.
  std::uint64_t FaceKey(const QRawFont &face);
  static constexpr std::size_t FaceSlots = 64;
  void Clear();

private:
  // The slow paths, kept out of line so that a hit stays short.
  [[gnu::noinline]] TFontEntry &FindFont(const TFont &font);
  [[gnu::noinline]] TWordTable::TEntry *AddWord(std::uint64_t hash, std::uint64_t font, std::string_view text);

  std::vector<std::unique_ptr<TFontEntry>> FFonts;
  TFontEntry *FLast = nullptr;
  std::uint64_t FLastRevision = 0; // the shape revision of the font FLast was found for
  std::uint64_t FUseCounter = 0;
  std::uint64_t FNextId = 2; // even numbers: each font has two
  TWordTable FTables[2];
  int FCurrent = 0;
  std::size_t FBytes = 0;
  // The last word looked up, for the canvas measures and draws one word
  // several times in a row.
  TWordTable::TEntry *FLastWord = nullptr;
  std::uint64_t FLastWordHash = 0;
  std::uint64_t FLongFont = 0; // no font has id 0
  std::string FLongText;
  int FLongWidth = -1;
  std::vector<std::pair<QRawFont, std::uint64_t>> FFaces; // at most FaceSlots
  std::uint64_t FNextFaceKey = 1;                         // 0 is no face
};

TTextCache &SharedCache() {
  thread_local TTextCache cache;
  return cache;
}

TFontEntry &TTextCache::FindFont(const TFont &font) {
  FLastRevision = font.ShapeRevision();
  auto matches = [&](const TFontEntry &e) {
    return e.Valid && e.Height == font.Height() && e.Style == font.Style() && e.Name == font.Name();
  };
  if (FLast && matches(*FLast)) {
    FLast->LastUse = FUseCounter;
    return *FLast;
  }
  // The fonts a text alternates between (plain, bold, a link's) move to the
  // front, so they are found after a comparison or two.
  for (std::size_t i = 0; i < FFonts.size(); ++i) {
    if (matches(*FFonts[i])) {
      if (i > 0)
        std::swap(FFonts[i], FFonts[i - 1]);
      TFontEntry *e = FFonts[i > 0 ? i - 1 : 0].get();
      e->LastUse = FUseCounter;
      FLast = e;
      return *e;
    }
  }

  // A new entry, in a free slot or in place of the least recently used one.
  TFontEntry *entry = nullptr;
  if (FFonts.size() < FontSlots) {
    FFonts.push_back(std::make_unique<TFontEntry>());
    entry = FFonts.back().get();
  } else {
    // Cleared entries first, then the least recently used.
    auto age = [](const std::unique_ptr<TFontEntry> &e) { return e->Valid ? e->LastUse + 1 : 0; };
    entry = std::min_element(FFonts.begin(), FFonts.end(), [&](const auto &a, const auto &b) {
              return age(a) < age(b);
            })->get();
  }
  entry->Valid = true;
  entry->Name = font.Name();
  entry->Height = font.Height();
  entry->Style = font.Style();
  entry->Id = FNextId;
  FNextId += 2;
  entry->Decoration = TDecoration();
  entry->LastUse = FUseCounter;
  entry->PrimaryKnown = false;
  entry->Primary = QRawFont();
  entry->PrimaryKey = 0;
  entry->Bounds.clear();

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
  int pixels = std::min(font.PixelHeight(), TQtDevice::MaxPixelSize);
  f.setPixelSize(pixels);
  TFontMetrics metrics = FaceMetrics(f);
  if (font.Height() > 0 && metrics.Height() > 0 && metrics.Height() != pixels) {
    // A cell height: scale the em size by how the face's cell relates to its
    // em, then take the neighbour that comes closest.
    const int cell = pixels;
    const int guess = std::clamp(static_cast<int>(std::lround(static_cast<double>(cell) * cell / metrics.Height())), 1,
                                 TQtDevice::MaxPixelSize);
    int best = pixels;
    int bestError = std::abs(metrics.Height() - cell);
    for (int px : {guess, guess - 1, guess + 1}) {
      if (px < 1 || px > TQtDevice::MaxPixelSize)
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
  entry->Shaped = f;
  entry->Shaped.setStyleStrategy(QFont::PreferDefault);
  entry->ShapedMetrics = QFontMetrics(entry->Shaped);
  entry->Cached = metrics;
  entry->Embolden = (font.Style() & fsBold) != 0 && BoldIsThin(f);
  FLast = entry;
  return *entry;
}

TWord &TTextCache::Word(const TFontEntry &font, std::string_view text, bool shaped) {
  const std::uint64_t id = font.Id + (shaped ? 1 : 0);
  const std::uint64_t hash = WordHash(id, text);
  if (FLastWord && FLastWordHash == hash && FLastWord->Font == id && FLastWord->Text == text)
    return FLastWord->Word;
  TWordTable::TEntry *found = FTables[FCurrent].Find(hash, id, text);
  if (!found)
    found = AddWord(hash, id, text);
  FLastWord = found;
  FLastWordHash = hash;
  return found->Word;
}

TWordTable::TEntry *TTextCache::AddWord(std::uint64_t hash, std::uint64_t font, std::string_view text) {
  // A word of the previous generation moves up with what it knows (the
  // entry left behind is found no more: the current generation answers for
  // the word until the previous one is dropped). A new word's entry is made
  // once, where it stays.
  TWordTable::TEntry *old = FTables[1 - FCurrent].Find(hash, font, text);
  TWord word = old ? std::move(old->Word) : TWord();
  if (old) { // as a new one, should it be met
    old->Word.Width = -1;
    old->Word.Shape = TWord::Unshaped;
    old->Word.DirectInkKnown = false;
  }
  if (FTables[FCurrent].Size() >= GenerationWords || FBytes >= GenerationBytes) {
    FCurrent = 1 - FCurrent;
    FTables[FCurrent].Clear();
    FBytes = 0;
  }
  FBytes += sizeof(TWordTable::TEntry) + text.size() + 64 +
            static_cast<std::size_t>(word.Indexes.size()) * (sizeof(quint32) + sizeof(QPointF));
  return &FTables[FCurrent].Insert(hash, font, text, std::move(word));
}

std::uint64_t TTextCache::FaceKey(const QRawFont &face) {
  for (const auto &known : FFaces)
    if (known.first == face)
      return known.second;
  if (FFaces.size() >= FaceSlots)
    FFaces.erase(FFaces.begin()); // the oldest
  FFaces.emplace_back(face, FNextFaceKey);
  return FNextFaceKey++;
}

void TTextCache::Clear() {
  // Entries stay allocated (only their keys go): a device may still point at one.
  for (auto &e : FFonts)
    e->Valid = false;
  FLast = nullptr;
  FTables[0].Clear();
  FTables[1].Clear();
  FBytes = 0;
  FLastWord = nullptr;
  FLongFont = 0;
  FLongText = std::string();
  FFaces.clear(); // keys stay unique: FNextFaceKey goes on
}

// The embedding, override and isolate characters and their terminators.
bool IsExplicitDirection(QChar c) {
  switch (c.direction()) {
  case QChar::DirRLE:
  case QChar::DirRLO:
  case QChar::DirLRE:
  case QChar::DirLRO:
  case QChar::DirPDF:
  case QChar::DirRLI:
  case QChar::DirLRI:
  case QChar::DirFSI:
  case QChar::DirPDI:
    return true;
  default:
    return false;
  }
}

// Text that QPainter::drawText lays out with more than a left-to-right run of
// advances: right-to-left and explicit direction characters, and the
// separator of QString's length variants.
bool NeedsDirectDrawing(const QString &text) {
  for (const QChar c : text) {
    if (c.unicode() == 0x9C || IsExplicitDirection(c))
      return true;
    switch (c.direction()) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirAN:
      return true;
    default:
      break;
    }
  }
  return false;
}

// A piece of a word that the engine hands over between zero-width joiners:
// Arabic letters joined across a change of look (engine/bidi.h). A face
// without the joiner (fonts-wine's Tahoma) would take it from another face,
// and Qt shapes no joining across faces; so each joiner stands in for the
// letter beh (U+0628), which joins on both sides and which every face with
// Arabic has, and the piece is its own characters' glyphs within that text.
bool HasEdgeJoiner(std::string_view text) {
  constexpr std::string_view Joiner = "\xE2\x80\x8D";
  return text.size() > Joiner.size() && (text.substr(0, 3) == Joiner || text.substr(text.size() - 3) == Joiner);
}

struct TJoinedPiece {
  QList<QGlyphRun> Runs; // positioned from the layout's top-left
  qreal Left = 0, Width = 0, Ascent = 0;
};

TJoinedPiece LayOutJoined(const QString &text, const QFont &font) {
  constexpr char16_t Joiner = 0x200D, Beh = 0x0628;
  QString context = text;
  int from = 0, length = static_cast<int>(context.size());
  if (length > 0 && context.front() == QChar(Joiner)) {
    context[0] = QChar(Beh);
    from = 1;
    --length;
  }
  if (length > 0 && context.back() == QChar(Joiner)) {
    context[context.size() - 1] = QChar(Beh);
    --length;
  }
  TJoinedPiece piece;
  QTextLayout layout(context, font);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setTextDirection(Qt::LeftToRight);
  option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (!line.isValid()) {
    layout.endLayout();
    return piece;
  }
  line.setLineWidth(1e6);
  line.setPosition(QPointF(0, 0));
  layout.endLayout();
  const qreal a = line.cursorToX(from), b = line.cursorToX(from + length);
  piece.Left = std::min(a, b);
  piece.Width = std::abs(b - a);
  piece.Ascent = line.ascent();
  piece.Runs = layout.glyphRuns(from, length);
  return piece;
}

// Mirrors the characters of a run drawn right to left in a face that does
// not shape: Qt mirrors brackets only when it shapes the text.
void MirrorForRightToLeft(QString &text) {
  for (QChar &c : text)
    if (!c.isSurrogate() && c.hasMirrored())
      c = c.mirroredChar();
}

bool IsStrongRightToLeft(QChar c) { return c.direction() == QChar::DirR || c.direction() == QChar::DirAL; }

// Text that QPainter::drawText lays out right to left as one run, reversed:
// it starts with a right-to-left letter and holds no left-to-right letter and
// no explicit direction character. Its tails that start with a right-to-left
// letter are laid out as its left parts.
bool IsRightToLeftRun(const QString &text) {
  if (text.isEmpty() || !IsStrongRightToLeft(text.front()))
    return false;
  for (const QChar c : text) {
    if (c.unicode() == 0x9C || c.isSurrogate() || c.direction() == QChar::DirL || IsExplicitDirection(c))
      return false;
  }
  return true;
}

// Shapes text as QPainter::drawText does (one left-to-right line of the
// font), keeping its glyphs when they form one run of one face.
void Shape(TWord &word, const QString &text, const QFont &font) {
  word.Shape = TWord::Direct;
  if (NeedsDirectDrawing(text))
    return;
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setTextDirection(Qt::LeftToRight);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (!line.isValid()) {
    layout.endLayout();
    return;
  }
  line.setLineWidth(1e6);
  line.setPosition(QPointF(0, 0));
  layout.endLayout();
  const QList<QGlyphRun> runs = line.glyphRuns();
  if (runs.size() != 1 || line.textLength() != text.size())
    return;
  const QGlyphRun &run = runs.front();
  const QList<QPointF> positions = run.positions();
  const QList<quint32> indexes = run.glyphIndexes();
  // Decorations start at the text's origin, which is where its first glyph
  // must stand for them to match.
  if (positions.isEmpty() || positions.size() != indexes.size() || positions.front().x() != 0)
    return;
  const qreal baseline = line.y() + line.ascent();
  const QRawFont face = run.rawFont();
  // Glyphs without an outline (blanks) put no pixel and are left out.
  QRectF ink;
  for (qsizetype i = 0; i < positions.size(); ++i) {
    const QRectF bounds = face.boundingRect(indexes[i]);
    if (bounds.isEmpty())
      continue;
    const QPointF at(positions[i].x(), positions[i].y() - baseline);
    ink |= bounds.translated(at);
    word.Indexes.append(indexes[i]);
    word.Positions.append(at);
  }
  word.Face = face;
  word.Advance = line.horizontalAdvance();
  // Smoothing may touch a pixel beyond the outline.
  word.Ink = ink.toAlignedRect().adjusted(-1, -1, 1, 1);
  word.Shape = TWord::Glyphs;
}

// Where QPainter::drawText's glyphs of text in font reach, from the
// baseline-left point: every run of glyphs, whichever face Qt takes them
// from, each glyph at its shaped position (marks piled above or below a
// letter stand where they are drawn).
QRect DirectInk(const QString &text, const QFont &font, Qt::LayoutDirection direction = Qt::LeftToRight) {
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setTextDirection(direction);
  option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (!line.isValid()) {
    layout.endLayout();
    return {};
  }
  line.setLineWidth(1e6);
  line.setPosition(QPointF(0, 0));
  layout.endLayout();
  const qreal baseline = line.y() + line.ascent();
  QRectF ink;
  for (const QGlyphRun &run : line.glyphRuns()) {
    const QRawFont face = run.rawFont();
    const QList<QPointF> positions = run.positions();
    const QList<quint32> indexes = run.glyphIndexes();
    for (qsizetype i = 0; i < positions.size() && i < indexes.size(); ++i) {
      const QRectF bounds = face.boundingRect(indexes[i]);
      if (!bounds.isEmpty())
        ink |= bounds.translated(positions[i].x(), positions[i].y() - baseline);
    }
    // Each run's underline and strike-out are drawn where its own face puts
    // them: a fallback face's underline may lie below the font's cell.
    if ((font.underline() || font.strikeOut()) && !positions.isEmpty()) {
      const QRectF span = run.boundingRect();
      const qreal thickness = std::max<qreal>(1, face.lineThickness());
      const qreal y = font.underline() ? face.underlinePosition() : -face.ascent() / 3;
      ink |= QRectF(span.left(), y - thickness, span.width(), 3 * thickness);
      if (font.strikeOut())
        ink |= QRectF(span.left(), -face.ascent() / 2 - thickness, span.width(), face.ascent() / 2 + 2 * thickness);
    }
  }
  // Smoothing may touch a pixel beyond the outline.
  return ink.isEmpty() ? QRect() : ink.toAlignedRect().adjusted(-1, -1, 1, 1);
}

// Whether QTextLayout lays text out as one left-to-right run of its
// characters' glyphs, one glyph a character, when the font does not shape:
// printable ASCII and the blank, and the printable Latin-1 letters and signs
// other than the soft hyphen (which Qt hides). Words of most Western text, and
// the runs of them the engine draws, are nothing else.
bool IsSimpleText(const QString &text) {
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (!((u >= 0x20 && u < 0x7F) || (u > 0xA0 && u <= 0xFF && u != 0xAD)))
      return false;
  }
  return !text.isEmpty();
}

// Lays out a simple text (IsSimpleText) in the entry's font as QTextLayout
// does when the font does not shape, at a fraction of its cost: each
// character's glyph from the primary face, placed at the sum of the advances
// before it, added in Qt's 26.6 fixed point as Qt adds them; the width is that
// sum rounded as QFontMetrics rounds it. Fails, leaving word as it was, where
// the entry has no primary face or the face lacks a character, whose glyph Qt
// would take from another face. tests/qt/text_cache_test.cpp compares both
// the pixels and the widths with Qt's own.
bool LayOutSimple(TWord &word, const QString &text, TFontEntry &e) {
  if (e.PrimaryKey == 0 || !IsSimpleText(text))
    return false;
  const int n = static_cast<int>(text.size());
  QVarLengthArray<quint32, 32> indexes(n);
  int count = n;
  if (!e.Primary.glyphIndexesForChars(text.constData(), n, indexes.data(), &count) || count != n)
    return false;
  for (const quint32 index : indexes)
    if (index == 0)
      return false;
  QVarLengthArray<QPointF, 32> advances(n);
  if (!e.Primary.advancesForGlyphIndexes(indexes.constData(), advances.data(), n, QRawFont::SeparateAdvances))
    return false;
  // Advances and boxes are in whole 64ths of a pixel, so these sums are exact.
  double inkLeft = 0, inkTop = 0, inkRight = 0, inkBottom = 0;
  bool inked = false;
  long long x = 0; // in 64ths of a pixel
  word.Indexes.reserve(n);
  word.Positions.reserve(n);
  for (int i = 0; i < n; ++i) {
    const QRectF bounds = e.GlyphBounds(indexes[i]);
    const double at = static_cast<double>(x) / 64;
    x += static_cast<long long>(std::floor(advances[i].x() * 64 + 0.5));
    if (bounds.isEmpty())
      continue;
    const double left = bounds.left() + at, right = bounds.right() + at;
    inkLeft = inked ? std::min(inkLeft, left) : left;
    inkRight = inked ? std::max(inkRight, right) : right;
    inkTop = inked ? std::min(inkTop, bounds.top()) : bounds.top();
    inkBottom = inked ? std::max(inkBottom, bounds.bottom()) : bounds.bottom();
    inked = true;
    word.Indexes.append(indexes[i]);
    word.Positions.append(QPointF(at, 0));
  }
  const QRectF ink = inked ? QRectF(QPointF(inkLeft, inkTop), QPointF(inkRight, inkBottom)) : QRectF();
  word.Face = e.Primary;
  word.FaceKey = e.PrimaryKey;
  word.Advance = static_cast<double>(x) / 64;
  word.Width = static_cast<int>(std::clamp((x + 32) >> 6, 0LL, 1LL << 30));
  word.Ink = ink.toAlignedRect().adjusted(-1, -1, 1, 1);
  word.Shape = TWord::Glyphs;
  return true;
}

// Finds the entry's primary face: the face QTextLayout draws an "x" of its
// font with, when that is the face QRawFont::fromFont names for the font.
void FindPrimary(TTextCache &cache, TFontEntry &e) {
  e.PrimaryKnown = true;
  TWord probe;
  Shape(probe, QStringLiteral("x"), e.Font);
  const QRawFont named = QRawFont::fromFont(e.Font);
  if (probe.Shape == TWord::Glyphs && named.isValid() && probe.Face == named) {
    e.Primary = probe.Face;
    e.PrimaryKey = cache.FaceKey(e.Primary);
  }
}

// Lays out a simple word of an unshaped font from its advances (LayOutSimple),
// or, unless onlySimple, any word by QTextLayout (Shape). Counts the memory
// its glyphs take against the cache.
void LayOut(TTextCache &cache, TFontEntry &e, TWord &word, const QString &text, const QFont &face, bool shaped,
            bool onlySimple) {
  if (!shaped && !e.PrimaryKnown)
    FindPrimary(cache, e);
  if (shaped || !LayOutSimple(word, text, e)) {
    if (onlySimple)
      return;
    Shape(word, text, face);
    if (word.Shape == TWord::Glyphs)
      word.FaceKey = cache.FaceKey(word.Face);
  }
  cache.Grew(static_cast<std::size_t>(word.Indexes.size()) * (sizeof(quint32) + sizeof(QPointF)));
}

// Finds how QPainter::drawText decorates text of the entry's font: two
// decorated blanks drawn at a whole pixel must fill whole rows over exactly
// the columns of their advance, in the pen colour, and nothing else.
void LearnDecoration(TFontEntry &e) {
  TDecoration &d = e.Decoration;
  d.Known = true;
  d.Usable = false;
  const QString blanks = QStringLiteral("  ");
  const qreal advance = QFontMetricsF(e.Font).horizontalAdvance(blanks);
  const int columns = static_cast<int>(std::floor(advance));
  const int height = e.Cached.Height();
  if (columns < 2 || height <= 0 || height > 512)
    return;
  constexpr int x0 = 3;
  const int baseline = 2 * height + 2;
  QImage scratch(columns + 2 * x0 + 4, 4 * height + 4, QImage::Format_ARGB32_Premultiplied);
  scratch.fill(Qt::transparent);
  {
    QPainter p(&scratch);
    SetUpPainter(p);
    p.setFont(e.Font);
    p.setPen(QColor(Qt::black));
    p.drawText(QPoint(x0, baseline), blanks);
  }
  for (int y = 0; y < scratch.height(); ++y) {
    const QRgb *row = reinterpret_cast<const QRgb *>(scratch.constScanLine(y));
    const bool filled = row[x0] == 0xFF000000u;
    for (int x = 0; x < scratch.width(); ++x) {
      const bool inside = filled && x >= x0 && x < x0 + columns;
      if (row[x] != (inside ? 0xFF000000u : 0u))
        return;
    }
    if (!filled)
      continue;
    if (!d.Rows.empty() && d.Rows.back().second == y - baseline)
      d.Rows.back().second = y - baseline + 1;
    else
      d.Rows.emplace_back(y - baseline, y - baseline + 1);
  }
  d.Usable = !d.Rows.empty();
}

} // namespace

// The glyphs deferred for one glyph run: consecutive runs of one face, colour
// and decoration, drawn from Origin (the first run's baseline-left point),
// and the columns their decoration covers.
struct TQtDevice::TPending {
  bool Active = false;
  QRawFont Face; // kept after a flush, so that the next batch of its face need not copy it
  std::uint64_t FaceKey = 0;
  QColor Colour;
  bool Embolden = false;
  std::uint64_t DecorationFont = 0; // the font entry whose decoration is drawn, or 0
  std::vector<std::pair<int, int>> Rows;
  QPoint Origin;
  QList<quint32> Indexes;
  QList<QPointF> Positions;               // from Origin
  std::vector<std::pair<int, int>> Spans; // decorated columns [from, to), joined where they touch
  // What draws them, kept from one batch to the next: a glyph run over the
  // lists' storage and its face, and the pen of the last colour.
  QGlyphRun Run;
  std::uint64_t RunFaceKey = 0;
  std::optional<QPen> Pen;
};

std::unique_ptr<TQtDevice::TPending> &TQtDevice::SparePending() {
  thread_local std::unique_ptr<TPending> spare;
  return spare;
}

TQtDevice::TQtDevice(QPaintDevice &target)
    : FOwnPainter(std::make_unique<QPainter>()),
      FPending(SparePending() ? std::move(SparePending()) : std::make_unique<TPending>()) {
  if (!FOwnPainter->begin(&target))
    throw std::runtime_error("cannot paint on the target device");
  FPainter = FOwnPainter.get();
  SetUpPainter(*FPainter);
}

TQtDevice::TQtDevice(QPainter &painter)
    : FPainter(&painter), FPending(SparePending() ? std::move(SparePending()) : std::make_unique<TPending>()) {
  if (!painter.isActive())
    throw std::runtime_error("the painter is not active");
  SetUpPainter(*FPainter);
}

TQtDevice::~TQtDevice() {
  Flush();
  // Flushed, the batch holds no glyphs: only its lists' room and the face
  // and pen it last drew with. Face keys are numbers of this thread's cache
  // (the device may have been made on another): the next batch takes its
  // face anew.
  if (!SparePending()) {
    FPending->FaceKey = 0;
    FPending->RunFaceKey = 0;
    SparePending() = std::move(FPending);
  }
}

void TQtDevice::ClearSharedCache() { SharedCache().Clear(); }

void TQtDevice::SetShapedText(bool on) {
  Flush();
  FShapedText = on;
}

void TQtDevice::Flush() {
  // Only one of them waits at a time: a fill is deferred after the text is
  // drawn, and text is deferred after the fill is drawn.
  if (FFill) {
    const TPendingFill fill = *FFill;
    FFill.reset();
    DrawFill(fill);
  }
  FlushText();
}

void TQtDevice::FlushText() {
  TPending &b = *FPending;
  if (!b.Active)
    return;
  b.Active = false;
  if (b.RunFaceKey != b.FaceKey) {
    b.Run.setRawFont(b.Face);
    b.RunFaceKey = b.FaceKey;
  }
  b.Run.setRawData(b.Indexes.constData(), b.Positions.constData(), static_cast<int>(b.Indexes.size()));
  if (!b.Pen || b.Pen->color() != b.Colour)
    b.Pen = QPen(b.Colour); // what QPainter::setPen(QColor) sets
  FPainter->setPen(*b.Pen);
  FPainter->drawGlyphRun(b.Origin, b.Run);
  if (b.Embolden)
    FPainter->drawGlyphRun(b.Origin + QPoint(1, 0), b.Run);
  if (b.DecorationFont != 0)
    for (const auto &span : b.Spans)
      for (const auto &rows : b.Rows)
        FPainter->fillRect(
            QRect(span.first, b.Origin.y() + rows.first, span.second - span.first, rows.second - rows.first), b.Colour);
  b.Indexes.resize(0);
  b.Positions.resize(0);
  b.Spans.clear();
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

QFont TQtDevice::QtFont(const TFont &font) { return SharedCache().Font(font).Font; }

TFontMetrics TQtDevice::Metrics(const TFont &font) { return SharedCache().Font(font).Cached; }

int TQtDevice::TextWidth(const TFont &font, std::string_view text) {
  if (text.empty())
    return 0;
  TTextCache &cache = SharedCache();
  TFontEntry &e = cache.Font(font);
  const bool shaped = NeedsShaping(text);
  const QFontMetrics &metrics = shaped ? e.ShapedMetrics : e.Metrics;
  if (text.size() > MaxCachedText) {
    int width = cache.LongWidth(e, text);
    if (width < 0) {
      DecodeInto(FText, text);
      width = LongAdvance(shaped ? e.Shaped : e.Font, FText);
      cache.KeepLongWidth(e, text, width);
    }
    return width;
  }
  TWord &word = cache.Word(e, text, shaped);
  if (word.Width < 0) {
    DecodeInto(FText, text);
    // A word is mostly measured to be drawn: laying a simple one out costs
    // less than measuring it, and gives its width.
    if (word.Shape == TWord::Unshaped && !shaped)
      LayOut(cache, e, word, FText, e.Font, false, true);
    if (word.Width < 0 && shaped && HasEdgeJoiner(text))
      word.Width = static_cast<int>(std::lround(LayOutJoined(FText, e.Shaped).Width));
    if (word.Width < 0)
      word.Width = metrics.horizontalAdvance(FText);
  }
  return word.Width;
}

void TQtDevice::DrawDirect(const TTextRun &run, const QFont &font, QPoint origin, bool embolden) {
  DecodeInto(FText, run.Text);
  if (!(font.styleStrategy() & QFont::PreferNoShaping) && HasEdgeJoiner(run.Text)) {
    // Its glyphs as laid out among the letters it joins.
    const TJoinedPiece piece = LayOutJoined(FText, font);
    FPainter->setPen(Color(run.Font->Color()));
    const QPointF at(origin.x() - piece.Left, origin.y() - piece.Ascent);
    for (const QGlyphRun &glyphs : piece.Runs) {
      FPainter->drawGlyphRun(at, glyphs);
      if (embolden) {
        QGlyphRun plain = glyphs;
        plain.setUnderline(false);
        plain.setStrikeOut(false);
        FPainter->drawGlyphRun(at + QPointF(1, 0), plain);
      }
    }
    return;
  }
  // A run marked right to left is laid out as one right-to-left run.
  const int flags = FRightToLeftRun ? Qt::TextForceRightToLeft : 0;
  if (FRightToLeftRun && (font.styleStrategy() & QFont::PreferNoShaping))
    MirrorForRightToLeft(FText);
  FPainter->setFont(font);
  FPainter->setPen(Color(run.Font->Color()));
  FPainter->drawText(origin, FText, flags, 0);
  if (embolden) {
    // The glyphs once more, not their underline or strike-out.
    QFont glyphs = font;
    glyphs.setUnderline(false);
    glyphs.setStrikeOut(false);
    FPainter->setFont(glyphs);
    FPainter->drawText(origin + QPoint(1, 0), FText, flags, 0);
  }
}

void TQtDevice::DrawLong(const TTextRun &run, const QFont &font, const QFontMetrics &metrics, int height,
                         QPoint origin) {
  // Where the visible area ends to the right, and a margin past it of several
  // glyphs: cutting the text there changes no glyph before the margin.
  const QPaintDevice *device = FPainter->device();
  long long right = device ? device->width() : CoordinateLimit;
  if (FPainter->hasClipping())
    right = std::min<long long>(right, FPainter->clipBoundingRect().toAlignedRect().right() + 1);
  const long long needed = right - origin.x() + 4LL * std::max(1, height);
  const int fullWidth = TextWidth(*run.Font, run.Text);
  DecodeInto(FText, run.Text);
  if (needed < fullWidth && !NeedsDirectDrawing(FText)) {
    // A left-to-right run: its first characters are its left part. The first
    // guess is in proportion to the widths; each miss doubles it.
    const qsizetype size = FText.size();
    qsizetype length = std::min<qsizetype>(
        size, static_cast<qsizetype>(static_cast<double>(size) * std::max(needed, 1LL) / fullWidth) + 64);
    while (length < size && metrics.horizontalAdvance(FText.left(length)) < needed)
      length = std::min(size, length * 2);
    if (length < size && FText.at(length - 1).isHighSurrogate())
      ++length;
    FText.truncate(length);
  } else if (needed < fullWidth && IsRightToLeftRun(FText)) {
    // A right-to-left run drawn from the left: its last characters are its
    // left part, and a tail that starts with a right-to-left letter is laid
    // out there as within the whole run.
    const qsizetype size = FText.size();
    qsizetype length = std::min<qsizetype>(
        size, static_cast<qsizetype>(static_cast<double>(size) * std::max(needed, 1LL) / fullWidth) + 64);
    qsizetype start = size - length;
    for (;;) {
      while (start < size && !IsStrongRightToLeft(FText.at(start)))
        ++start;
      if (start == 0 || metrics.horizontalAdvance(FText.sliced(start)) >= needed)
        break;
      length = std::min(size, (size - start) * 2 + 64);
      start = size - length;
    }
    FText = FText.sliced(start);
  }
  FPainter->setFont(font);
  FPainter->setPen(Color(run.Font->Color()));
  FPainter->drawText(origin, FText);
}

bool TQtDevice::PlainPainter() const {
  const QPainter &p = *FPainter;
  const QPaintEngine *engine = p.paintEngine();
  return engine && engine->type() == QPaintEngine::Raster && p.deviceTransform().type() == QTransform::TxNone &&
         !p.testRenderHint(QPainter::Antialiasing) && p.compositionMode() == QPainter::CompositionMode_SourceOver &&
         p.opacity() == 1.0;
}

std::optional<TRect> TQtDevice::TextInk(const TTextRun &run) {
  if (!run.Font || run.Escapement % 3600 != 0)
    return std::nullopt;
  const QRect ink = RunInk(run);
  if (ink.isEmpty())
    return std::nullopt;
  return TRect{ink.left(), ink.top(), ink.right() + 1, ink.bottom() + 1};
}

QRect TQtDevice::RunInk(const TTextRun &run) {
  TTextCache &cache = SharedCache();
  TFontEntry &e = cache.Font(*run.Font);
  const long long width = static_cast<long long>(run.Cell.Right) - run.Cell.Left;
  const int w = static_cast<int>(std::clamp(width, 0LL, CoordinateLimit));
  const int h = e.Cached.Ascent + e.Cached.Descent;
  const int left = Clamp(run.Cell.Left);
  const int top = Clamp(run.Cell.Top);
  const int baseline = Clamp(static_cast<long long>(run.Cell.Top) + e.Cached.Ascent);
  // The cell (its background, the decorations), a pixel around.
  QRect ink(left - 1, top - 1, w + 2, h + 2);
  if (run.Text.empty())
    return ink;
  const bool shaped = NeedsShaping(run.Text);
  QRect glyphs;
  if (run.Text.size() > MaxCachedText) {
    // Not kept: the marks of so long a run are not looked for, and a line's
    // height above and below is allowed for them.
    glyphs = QRect(left - h, top - h, w + 2 * h, 3 * h);
  } else {
    TWord &word = cache.Word(e, run.Text, shaped);
    if (word.Shape == TWord::Unshaped) {
      DecodeInto(FText, run.Text);
      LayOut(cache, e, word, FText, shaped ? e.Shaped : e.Font, shaped, false);
    }
    // A decorated word that DrawText hands to QPainter::drawText (shaped,
    // without usable decoration rows, or with glyphs of a fallback face) has
    // its lines where each face puts them.
    const bool decorated = (run.Font->Style() & (fsUnderline | fsStrikeOut)) != 0;
    if (decorated && !e.Decoration.Known)
      LearnDecoration(e);
    if (decorated && !e.PrimaryKnown)
      FindPrimary(cache, e);
    if (shaped && HasEdgeJoiner(run.Text)) {
      DecodeInto(FText, run.Text);
      const TJoinedPiece piece = LayOutJoined(FText, e.Shaped);
      QRectF reach;
      for (const QGlyphRun &glyphs : piece.Runs) {
        const QRawFont face = glyphs.rawFont();
        const QList<QPointF> positions = glyphs.positions();
        const QList<quint32> indexes = glyphs.glyphIndexes();
        for (qsizetype i = 0; i < positions.size() && i < indexes.size(); ++i)
          reach |=
              face.boundingRect(indexes[i]).translated(positions[i].x() - piece.Left, positions[i].y() - piece.Ascent);
      }
      // The lines of a decorated piece, as its faces put them.
      glyphs = (reach.isEmpty() ? QRect() : reach.toAlignedRect().adjusted(-1, -1, 1, 1)) | DirectInk(FText, e.Shaped);
    } else if (run.RightToLeft) {
      DecodeInto(FText, run.Text);
      if (!shaped)
        MirrorForRightToLeft(FText);
      glyphs = DirectInk(FText, shaped ? e.Shaped : e.Font, Qt::RightToLeft);
    } else if (word.Shape == TWord::Glyphs &&
               !(decorated && (!e.Decoration.Usable || shaped || e.PrimaryKey == 0 || word.FaceKey != e.PrimaryKey))) {
      glyphs = word.Ink;
      if (decorated) // the rows the device draws the decoration in
        for (const auto &[top, bottom] : e.Decoration.Rows)
          glyphs |= QRect(0, top, static_cast<int>(std::ceil(word.Advance)) + 1, bottom - top);
    } else {
      if (!word.DirectInkKnown) {
        DecodeInto(FText, run.Text);
        word.DirectInk = DirectInk(FText, shaped ? e.Shaped : e.Font);
        word.DirectInkKnown = true;
      }
      glyphs = word.DirectInk;
    }
    glyphs.translate(left, baseline);
  }
  // Emboldened glyphs are drawn again a pixel to the right; a slanted face
  // Qt makes from an upright one leans past the upright glyphs' boxes.
  if (e.Embolden)
    glyphs.adjust(0, 0, 1, 0);
  if (run.Font->Style() & fsItalic)
    glyphs.adjust(-h / 3, 0, h / 3, 0);
  return ink | glyphs;
}

void TQtDevice::DrawText(const TTextRun &run) {
  if (!run.Font)
    return;
  TTextCache &cache = SharedCache();
  TFontEntry &e = cache.Font(*run.Font);
  QPainter &p = *FPainter;
  const long long width = static_cast<long long>(run.Cell.Right) - run.Cell.Left;
  const int w = static_cast<int>(std::clamp(width, 0LL, CoordinateLimit));
  const int h = e.Cached.Ascent + e.Cached.Descent;
  const int left = Clamp(run.Cell.Left);
  const int baseline = Clamp(static_cast<long long>(run.Cell.Top) + e.Cached.Ascent);
  const bool rotated = run.Escapement % 3600 != 0;
  // A run is left out when it lies wholly outside the visible area: first by
  // a quick estimate, then, where that misses, by where its glyphs reach.
  if (FVisible && !rotated && p.worldTransform().type() == QTransform::TxNone &&
      !Visible(QRect(left - h / 2, Clamp(static_cast<long long>(run.Cell.Top) - h / 2), w + h, h * 2)) &&
      !Visible(RunInk(run)))
    return;
  const bool shaped = NeedsShaping(run.Text);
  const QFont &face = shaped ? e.Shaped : e.Font;

  if (run.RightToLeft && !rotated && !run.Text.empty()) {
    // Drawn by QPainter::drawText between right-to-left marks: every
    // character at a right-to-left level, brackets mirrored.
    Flush();
    if (run.Background && w > 0)
      p.fillRect(QRect(left, baseline - e.Cached.Ascent, w, h), Color(*run.Background));
    FRightToLeftRun = true;
    DrawDirect(run, face, QPoint(left, baseline), e.Embolden);
    FRightToLeftRun = false;
    return;
  }

  if (rotated || !FShapedText || run.Text.size() > MaxCachedText || !PlainPainter()) {
    // Drawn relative to the baseline-left point; only a rotation needs the
    // painter's transformation saved and turned.
    Flush();
    QPoint origin(left, baseline);
    if (rotated) {
      p.save();
      p.translate(origin);
      p.rotate(-run.Escapement / 10.0); // counter-clockwise on a y-down device
      origin = QPoint(0, 0);
    }
    if (run.Background && w > 0)
      p.fillRect(QRect(origin.x(), origin.y() - e.Cached.Ascent, w, h), Color(*run.Background));
    if (!rotated && run.Text.size() > MaxCachedText && PlainPainter())
      DrawLong(run, face, shaped ? e.ShapedMetrics : e.Metrics, h, origin);
    else if (!run.Text.empty())
      DrawDirect(run, face, origin, e.Embolden);
    if (rotated)
      p.restore();
    return;
  }

  if (run.Background && w > 0) {
    Flush(); // the fill covers what was drawn before it, deferred or not
    p.fillRect(QRect(left, baseline - e.Cached.Ascent, w, h), Color(*run.Background));
  }
  if (run.Text.empty())
    return;
  const bool decorated = (run.Font->Style() & (fsUnderline | fsStrikeOut)) != 0;
  if (decorated && !e.Decoration.Known)
    LearnDecoration(e);
  TWord &word = cache.Word(e, run.Text, shaped);
  if (word.Shape == TWord::Unshaped) {
    DecodeInto(FText, run.Text);
    LayOut(cache, e, word, FText, face, shaped, false);
  }
  // Decorations were learnt from the unshaped font's own face. QPainter draws
  // the underline and strike-out of glyphs from a fallback face (a Chinese
  // word in a Latin face) where that face puts them, so those words are drawn
  // by QPainter::drawText.
  if (decorated && !e.PrimaryKnown)
    FindPrimary(cache, e);
  if (word.Shape != TWord::Glyphs ||
      (decorated && (!e.Decoration.Usable || shaped || e.PrimaryKey == 0 || word.FaceKey != e.PrimaryKey))) {
    Flush();
    DrawDirect(run, face, QPoint(left, baseline), e.Embolden);
    return;
  }

  // QPainter::drawText draws a word's glyphs, then its decoration over the
  // columns floor(x) .. floor(x + advance) - 1. Deferred words keep that
  // order among themselves: all glyphs come first, then all decorations, so a
  // word joins only when none of its glyphs may touch the decoration of a
  // word before it (a "j" hooking back under the previous word's underline
  // flushes first).
  TPending &b = *FPending;
  const QColor colour = Color(run.Font->Color());
  const std::uint64_t decoration = decorated ? e.Id : 0;
  const QPoint origin(left, baseline);
  bool joins = b.Active && b.FaceKey == word.FaceKey && b.Colour == colour && b.Embolden == e.Embolden &&
               b.DecorationFont == decoration;
  if (joins && decorated) {
    joins = origin.y() == b.Origin.y(); // the decoration is drawn at the batch's baseline
    const QRect ink = word.Ink.translated(origin).adjusted(0, 0, e.Embolden ? 1 : 0, 0);
    for (const auto &span : b.Spans)
      for (const auto &rows : b.Rows)
        if (ink.intersects(
                QRect(span.first, b.Origin.y() + rows.first, span.second - span.first, rows.second - rows.first)))
          joins = false;
  }
  if (!joins) {
    Flush();
    b.Active = true;
    if (b.FaceKey != word.FaceKey) {
      b.Face = word.Face;
      b.FaceKey = word.FaceKey;
    }
    b.Colour = colour;
    b.Embolden = e.Embolden;
    b.DecorationFont = decoration;
    if (decorated)
      b.Rows = e.Decoration.Rows;
    b.Origin = origin;
  }
  const QPointF shift = origin - b.Origin;
  for (const QPointF &pos : word.Positions)
    b.Positions.append(pos + shift);
  b.Indexes.append(word.Indexes);
  if (decorated) {
    // Columns floor(x) .. floor(x + advance) - 1; x is whole.
    const int to = left + static_cast<int>(std::floor(word.Advance));
    if (!b.Spans.empty() && b.Spans.back().second >= left && b.Spans.back().first <= left)
      b.Spans.back().second = std::max(b.Spans.back().second, to);
    else if (to > left)
      b.Spans.emplace_back(left, to);
  }
}

void TQtDevice::Fill(const TPendingFill &fill) {
  FlushText();
  if (!PlainPainter()) { // only plain opaque painting leaves nothing of what it covers
    Flush();
    DrawFill(fill);
    return;
  }
  if (FFill && !fill.Rect.contains(FFill->Reach))
    Flush();
  FFill = fill; // in place of the one it covers, if any
}

void TQtDevice::DrawFill(const TPendingFill &fill) {
  if (fill.Brush)
    FPainter->fillRect(fill.Rect, *fill.Brush);
  if (fill.Pen) {
    // The outline runs along the outermost pixels of the rectangle; a wider
    // pen is centred on that path.
    QPen outline(*fill.Pen);
    outline.setWidth(std::max(1, fill.PenWidth));
    outline.setJoinStyle(Qt::MiterJoin);
    outline.setCosmetic(fill.PenWidth <= 1);
    FPainter->setPen(outline);
    FPainter->setBrush(Qt::NoBrush);
    FPainter->drawRect(fill.Rect.adjusted(0, 0, -1, -1));
  }
}

void TQtDevice::FillRect(const TRect &r, TColor color) {
  const QRect q = ToQRect(r);
  if (q.isEmpty())
    Flush();
  else
    Fill({q, Color(color), std::nullopt, 0, q});
}

void TQtDevice::Rectangle(const TRect &r, std::optional<TColor> pen, int penWidth, std::optional<TColor> brush) {
  const QRect q = ToQRect(r);
  const std::optional<QColor> outline = pen ? std::optional<QColor>(Color(*pen)) : std::nullopt;
  // A pen wider than a pixel reaches up to its width outside the rectangle.
  const int reach = pen && penWidth > 1 ? penWidth : 0;
  const TPendingFill fill{q, brush ? std::optional<QColor>(Color(*brush)) : std::nullopt, outline, penWidth,
                          q.adjusted(-reach, -reach, reach, reach)};
  if (q.isEmpty()) {
    Flush();
  } else if (!brush) { // an outline alone covers nothing
    Flush();
    DrawFill(fill);
  } else {
    Fill(fill);
  }
}

void TQtDevice::Line(TPoint from, TPoint to, TColor color, int width) {
  Flush();
  // A flat cap leaves out the end point, as LineTo does.
  QPen pen(Color(color));
  pen.setWidth(std::max(1, width));
  pen.setCapStyle(Qt::FlatCap);
  pen.setCosmetic(width <= 1);
  FPainter->setPen(pen);
  FPainter->drawLine(QPoint(Clamp(from.X), Clamp(from.Y)), QPoint(Clamp(to.X), Clamp(to.Y)));
}

void TQtDevice::InvertFocusRect(const TRect &r) {
  Flush();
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

void TQtDevice::SetVisibleArea(const QRegion &area) {
  FVisible = area.boundingRect();
  FVisibleParts.clear();
  if (area.rectCount() > 1)
    FVisibleParts.assign(area.begin(), area.end());
}

bool TQtDevice::Visible(const QRect &r) const {
  if (!FVisible->intersects(r))
    return false;
  return FVisibleParts.empty() ||
         std::any_of(FVisibleParts.begin(), FVisibleParts.end(), [&](const QRect &part) { return part.intersects(r); });
}

bool TQtDevice::MayShow(const TRect &r) {
  if (!FPainter || !FPainter->isActive() || !FPainter->device())
    return true;
  const QTransform &t = FPainter->worldTransform();
  if (t.type() > QTransform::TxTranslate)
    return true; // rotated or scaled: not worth the arithmetic, say yes
  const QRect target = t.mapRect(ToQRect(r));
  QRect area(0, 0, FPainter->device()->width(), FPainter->device()->height());
  if (FPainter->hasClipping())
    area &= t.mapRect(FPainter->clipBoundingRect()).toAlignedRect();
  return area.intersects(target) && (!FVisible || Visible(target));
}

void TQtDevice::DrawPixmap(const TRect &r, const TPixmap &pixmap, std::string_view) {
  Flush();
  const QRect q = ToQRect(r);
  if (q.isEmpty() || pixmap.Empty() ||
      pixmap.Pixels.size() < static_cast<std::size_t>(pixmap.Width) * static_cast<std::size_t>(pixmap.Height))
    return;
  // A view on the pixels, not a copy: the image lives only for this call.
  const QImage image(reinterpret_cast<const uchar *>(pixmap.Pixels.data()), pixmap.Width, pixmap.Height,
                     static_cast<qsizetype>(pixmap.Width) * 4, QImage::Format_ARGB32);
  FPainter->drawImage(q, image);
}

void TQtDevice::DrawTiled(const TRect &r, const TPixmap &pixmap, TSize tile, TPoint origin, std::string_view) {
  Flush();
  const QRect q = ToQRect(r);
  if (q.isEmpty() || pixmap.Empty() || tile.cx <= 0 || tile.cy <= 0 ||
      pixmap.Pixels.size() < static_cast<std::size_t>(pixmap.Width) * static_cast<std::size_t>(pixmap.Height))
    return;
  const QImage image(reinterpret_cast<const uchar *>(pixmap.Pixels.data()), pixmap.Width, pixmap.Height,
                     static_cast<qsizetype>(pixmap.Width) * 4, QImage::Format_ARGB32);
  const long long tileArea = static_cast<long long>(tile.cx) * tile.cy;
  constexpr long long MaxScaledTileArea = 1LL << 20;
  const bool natural = tile.cx == pixmap.Width && tile.cy == pixmap.Height;

  if ((!natural && tileArea > MaxScaledTileArea) || FPainter->transform().type() > QTransform::TxScale) {
    // Copies this large are few over any rectangle a painter takes; and a
    // turned painter puts the edges of separate copies where a texture has
    // none. Each copy drawn as DrawPixmap would, under a clip to r.
    FPainter->save();
    FPainter->setClipRect(q, Qt::IntersectClip);
    // The last copy position start + k * step at or before from.
    const auto first = [](long long from, long long step, long long start) {
      const long long d = from - start;
      return start + (d / step - (d % step < 0 ? 1 : 0)) * step;
    };
    for (long long y = first(q.top(), tile.cy, origin.Y); y <= q.bottom(); y += tile.cy)
      for (long long x = first(q.left(), tile.cx, origin.X); x <= q.right(); x += tile.cx)
        FPainter->drawImage(QRect(static_cast<int>(x), static_cast<int>(y), tile.cx, tile.cy), image);
    FPainter->restore();
    return;
  }

  // One fill with the copy as a texture whose pattern starts at origin. A copy
  // of another size is first stretched as DrawPixmap stretches it.
  QImage texture = image;
  if (!natural) {
    texture = QImage(tile.cx, tile.cy, QImage::Format_ARGB32_Premultiplied);
    texture.fill(Qt::transparent);
    QPainter scaler(&texture);
    scaler.setRenderHint(QPainter::SmoothPixmapTransform, FPainter->testRenderHint(QPainter::SmoothPixmapTransform));
    scaler.drawImage(QRect(0, 0, tile.cx, tile.cy), image);
  }
  // A small copy is repeated into a texture of at least MinTextureSide a side
  // first: the same pattern, filled a row of many pixels at a time instead of
  // one copy's width (a 1 x 1 picture would otherwise cost a step a pixel).
  constexpr int MinTextureSide = 128;
  if (texture.width() < MinTextureSide || texture.height() < MinTextureSide) {
    const int w = texture.width() * ((MinTextureSide + texture.width() - 1) / texture.width());
    const int h = texture.height() * ((MinTextureSide + texture.height() - 1) / texture.height());
    QImage repeated(w, h, texture.format());
    const qsizetype rowBytes = static_cast<qsizetype>(texture.width()) * 4;
    for (int y = 0; y < h; ++y) {
      const uchar *from = texture.constScanLine(y % texture.height());
      uchar *to = repeated.scanLine(y);
      for (int x = 0; x < w; x += texture.width())
        std::memcpy(to + static_cast<qsizetype>(x) * 4, from, static_cast<std::size_t>(rowBytes));
    }
    texture = std::move(repeated);
  }
  FPainter->save();
  FPainter->setBrushOrigin(origin.X, origin.Y);
  FPainter->fillRect(q, QBrush(texture));
  FPainter->restore();
}

void TQtDevice::SetClip(const std::optional<TRect> &r) {
  Flush();
  if (!r) {
    FPainter->setClipping(false);
    return;
  }
  // An empty rectangle clips everything away.
  FPainter->setClipRect(ToQRect(*r), Qt::ReplaceClip);
}

} // namespace vesket
