#pragma once
// TQtDevice: the drawing device on a QPainter, over any QPaintDevice (a QImage
// for headless use, a widget in a paint event).
//
// Fonts. A TFont becomes a QFont of the same family, style bits and pixel size
// PixelHeight(): a negative Height is the em size in pixels. A positive Height
// is the height of the text cell instead, so the pixel size is chosen to make
// ascent + descent come as close to it as the face allows. Sizes above
// MaxPixelSize draw and measure as MaxPixelSize, so markup cannot ask Qt for
// glyphs of absurd size. TextHeight is ascent + descent, where ascent and
// descent are the face's line extent for the platform (the usWinAscent and
// usWinDescent of its OS/2 table at that pixel size, rounded) and never less
// than QFontMetrics reports: QFontMetrics follows a face's typographic
// metrics, which for Tahoma make a 12-pixel cell of a 12-pixel font with
// accented capitals standing above it. ExternalLeading is max(0, leading) and
// AveCharWidth the average character width, both from QFontMetrics (the
// advance of "x" where a face reports an implausible average). Glyph ink
// may overhang its cell by a pixel (a descender, the right side of an italic),
// as on the platform.
//
// Caches. The engine measures every word on its own, several times a paint,
// and draws it word by word, so the devices of a thread share one bounded
// cache (ClearSharedCache empties it): the QFont and metrics of the last 32
// fonts by (name, height, style), and for each (font, shaped or not, text)
// its width and, once drawn, its glyphs. A width is what QFontMetrics says of
// the text; the glyphs are what QPainter::drawText would shape and place.
// A text of plain characters (printable ASCII and Latin-1) that the font's
// own face has is laid out from its glyphs' advances as Qt lays it out, and
// its width and glyphs are kept together when it is first measured: that
// costs a fraction of measuring it through QFontMetrics; each font keeps the
// bounding boxes of its face's first 512 glyphs for it (at most 16 KB a
// font). The cache also names the last 64 faces it met by numbers never
// reused, which batches compare instead of the faces.
// Texts longer than a word (MaxCachedText bytes) are measured and drawn
// directly: measured 4,096 characters at a time (the last one's width is
// kept, as the canvas measures a word several times), and drawn, when nothing
// turns the painter and the text runs left to right, only as far as can be
// seen.
//
// Batching. A run without background or rotation is drawn from its cached
// glyphs, and consecutive runs of one face, colour and decoration are drawn
// as one glyph run: QPainter spends more on each call than on the glyphs of a
// word. Runs are joined only where that draws exactly the pixels the runs
// draw one by one (underlined or struck-out runs only where their lines
// touch). An underlined or struck-out run whose glyphs come from a fallback
// face is drawn by QPainter::drawText: Qt draws its lines where that face
// puts them, not where the font's own face does. The deferred glyphs are drawn before any other operation of the
// device, by Flush(), by Painter() and when the device is destroyed; whoever
// draws on the painter directly while the device lives calls Flush() first.
// SetShapedText(false) draws every run with QPainter::drawText instead: the
// reference the cached drawing is tested against.
//
// Bold. Where the bold of a face is not visibly bolder than its regular (its
// stems, measured once per face by drawing "l I" in both, are less than a
// quarter wider; fonts-wine's Tahoma Bold is such a face), bold text is
// emboldened: its glyphs are drawn a second time one pixel to the right, in
// batched and direct drawing alike. Widths stay those QFontMetrics gives the
// bold font; the ink may reach one pixel further right.
//
// Fills. An opaque fill (FillRect, a filled Rectangle) waits in the same way
// until the next operation; when that is a fill whose rectangle covers every
// pixel the waiting one would paint (its outline included), the waiting one is
// never drawn, which leaves the same pixels. So a page background filled again
// and again by markup costs one fill, however often the markup repeats it.
//
// Shaping. Text is laid out glyph by glyph, without ligatures or kerning, as
// the platform lays out Latin, Greek and Cyrillic, except words of scripts
// that are wrong unless shaped as a whole: Arabic and its neighbours, the
// scripts of India and South-East Asia, Hebrew with points. Those are measured
// and drawn with the same font shaping as Qt does by default (joining, marks,
// conjuncts), so their measured width is what QFontMetrics says of that font
// and their glyphs are what QPainter::drawText draws with it. Shaped words
// have their own entries in the cache. A character the face lacks is drawn
// from the face Qt's font merging (fontconfig) picks for it.
//
// Text. A run is drawn with its cell's top-left at Cell.Left/Top, so the
// baseline lies at Cell.Top + ascent. A run marked RightToLeft is drawn by
// QPainter::drawText as one right-to-left run (Qt::TextForceRightToLeft: its
// neutrals right to left, brackets mirrored), never from the cache. An opaque background fills the cell
// first. A run with an escapement is turned counter-clockwise about the
// baseline-left point of its cell, background and glyphs together.
//
// Colours. System colours resolve to the standard scheme by default, so that a
// drawing does not depend on the desktop; FollowPalette switches to the roles of
// a QPalette (see docs/render.md for the table of roles).
//
// Focus frames are drawn with RasterOp_SourceXorDestination in white, one dot
// on every pixel whose x + y is even, so drawing the same frame twice restores
// the pixels. That raster operation needs a raster paint device (QImage or a
// widget's backing store).

#include "vesket/platform/device.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QPaintDevice;

namespace vesket {

class TQtDevice : public TDevice {
public:
  static constexpr int MaxPixelSize = 4096;

  // Paints on target through a painter of the device's own, active until the
  // device is destroyed.
  explicit TQtDevice(QPaintDevice &target);
  // Paints through a painter the caller keeps active for the device's lifetime.
  explicit TQtDevice(QPainter &painter);
  ~TQtDevice() override;
  TQtDevice(const TQtDevice &) = delete;
  TQtDevice &operator=(const TQtDevice &) = delete;

  // The painter, with the deferred text and fill drawn.
  QPainter &Painter() {
    Flush();
    return *FPainter;
  }

  // Draws the text and the fill deferred.
  void Flush();
  // Cached, batched drawing (the default) or QPainter::drawText for every run.
  void SetShapedText(bool on);

  // Empties the cache of fonts, widths and glyphs this thread's devices share.
  static void ClearSharedCache();
  // Texts longer than this are neither kept nor batched.
  static constexpr std::size_t MaxCachedText = 256;

  // Runs of text that lie wholly outside area (unrotated, by where their
  // glyphs really reach: TextInk) are left out: a paint event's rectangle,
  // outside which the window system's clip drops them anyway.
  void SetVisibleArea(const QRect &area) {
    FVisible = area;
    FVisibleParts.clear();
  }
  // The same for an area of several rectangles (a paint event's region): a
  // run is left out when it meets none of them.
  void SetVisibleArea(const QRegion &area);
  bool MayShow(const TRect &r) override;

  // System colours from palette's roles instead of the standard scheme.
  void FollowPalette(const QPalette &palette);
  // Back to the standard scheme.
  void UseStandardColors() { FPalette.reset(); }

  TFontMetrics Metrics(const TFont &font) override;
  int TextWidth(const TFont &font, std::string_view text) override;
  void DrawText(const TTextRun &run) override;
  void FillRect(const TRect &r, TColor color) override;
  void Rectangle(const TRect &r, std::optional<TColor> pen, int penWidth, std::optional<TColor> brush) override;
  void Line(TPoint from, TPoint to, TColor color, int width) override;
  void InvertFocusRect(const TRect &r) override;
  void DrawPixmap(const TRect &r, const TPixmap &pixmap, std::string_view source) override;
  void DrawTiled(const TRect &r, const TPixmap &pixmap, TSize tile, TPoint origin, std::string_view source) override;
  void SetClip(const std::optional<TRect> &r) override;
  TRgb ResolveColor(TColor color) override;
  // The cell, a pixel around it, and the real bounds of the glyphs (marks and
  // fallback faces included, the glyphs' positions as shaped), widened by the
  // emboldening pixel and, in italics, by a third of the line's height to each
  // side. Runs of more than MaxCachedText bytes allow a line's height around
  // the cell instead. Rotated runs: nullopt.
  std::optional<TRect> TextInk(const TTextRun &run) override;

  // The QFont a TFont draws with (exposed for tests and the tools).
  QFont QtFont(const TFont &font);

private:
  struct TPending; // the glyphs deferred for batching
  // A fill of Rect with Brush, then its outline, if any; deferred when opaque.
  struct TPendingFill {
    QRect Rect;
    std::optional<QColor> Brush;
    std::optional<QColor> Pen;
    int PenWidth = 0;
    QRect Reach; // every pixel it paints lies in here
  };

  QColor Color(TColor color);
  // Whether the painter draws glyph runs and rectangles as text drawing
  // expects: the raster engine, no transformation, no smoothing of shapes,
  // plain opaque painting. Other painters get QPainter::drawText.
  bool PlainPainter() const;
  void DrawDirect(const TTextRun &run, const QFont &font, QPoint origin, bool embolden);
  // TextInk of an unrotated run, as a QRect (empty: none).
  QRect RunInk(const TTextRun &run);
  // A run longer than MaxCachedText, without rotation, on a plain painter:
  // what can be seen of it.
  void DrawLong(const TTextRun &run, const QFont &font, const QFontMetrics &metrics, int height, QPoint origin);
  void FlushText();
  // Defers an opaque fill in place of the deferred one it covers (on a plain
  // painter; others draw it at once).
  void Fill(const TPendingFill &fill);
  void DrawFill(const TPendingFill &fill);

  std::unique_ptr<QPainter> FOwnPainter;
  QPainter *FPainter = nullptr;
  std::optional<QPalette> FPalette;
  // The thread's batch of the last device gone, taken by the next one made:
  // a device made for a short paint (an item of a view) finds its lists with
  // the room they grew to.
  static std::unique_ptr<TPending> &SparePending();
  std::unique_ptr<TPending> FPending;
  std::optional<TPendingFill> FFill;
  bool FShapedText = true;
  bool FRightToLeftRun = false;       // DrawDirect draws a run marked RightToLeft
  std::optional<QRect> FVisible;      // the visible area's bounding rectangle
  std::vector<QRect> FVisibleParts;   // its rectangles, when it has more than one
  bool Visible(const QRect &r) const; // whether r meets the visible area
  QString FText;                      // reused buffer for the UTF-16 form of a run
};

} // namespace vesket
