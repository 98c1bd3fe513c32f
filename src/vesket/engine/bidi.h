#pragma once
// Right-to-left lines. Measuring and line breaking know nothing of direction:
// a line is measured word by word from its left, in the order of the markup.
// When the line holds right-to-left text, a placement step then moves its
// pieces (the text of each word, the blank after it, and every gap between
// words: pictures, bullets, indents) by the Unicode Bidirectional Algorithm,
// each piece keeping its width, so the line keeps its extent and alignment:
//   markup  "ab אבג דה cd"           (logical order, measured left to right)
//   screen  "ab הד גבא cd"           the run of right-to-left words mirrored
// The line's base direction comes from its first strong character
// (left-to-right when it has none); the levels are FriBidi's. A word moves as
// a whole, at the highest level of its characters; the device draws the
// characters inside a word in their own order.
//
// Everything the drawing pass places follows through TPlacingDevice, which
// moves the device operations of the line; a probe maps the probe point the
// other way before the line's hit tests and maps the hit rectangle back.
// Lines without a right-to-left character (a byte scan of the line's markup)
// take none of this, and the words of markup without a byte that can start
// one (a scan of the whole markup per call) are not even noted.

#include "vesket/platform/device.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vesket {

class TCanvas;
struct TEngine;

// Whether text may hold a right-to-left character: a UTF-8 sequence of the
// Hebrew, Arabic, Syriac, Thaana, NKo, Samaritan or Mandaic blocks, their
// presentation forms, the right-to-left marks and embeddings, or the
// right-to-left blocks beyond the first plane. Cheap: pure ASCII text is
// rejected one byte at a time.
bool MayHoldRightToLeft(std::string_view text);

// Whether text holds a byte that can start such a sequence, whatever follows
// it. The markup's "<#" rewrite only deletes bytes, so no line of markup
// without one can hold a right-to-left character.
bool MayLeadToRightToLeft(std::string_view text);

class TLinePlacement {
public:
  // One piece of the line, at Logical in the measured line and at Visual
  // once placed, both from the line's left.
  struct TPiece {
    long long Logical = 0;
    long long Width = 0;
    long long Visual = 0;
    int Level = 0;
  };

  // Whether the lines of this call are placed at all: off for markup without
  // right-to-left text and when no line is drawn or probed, so that their
  // words are not even noted.
  void Enable(bool on) { FEnabled = on; }
  bool Enabled() const { return FEnabled; }

  // Forgets the previous line (the measuring pass of a line starts).
  void BeginLine() {
    FWords.clear();
    FActive = false;
  }
  // A word the measuring pass kept on the line: its raw text at
  // [rawStart, rawStart + rawSize) of the line's consumed markup (entities
  // not yet decoded), its measured width, the line's width up to its end, and
  // the width of its trailing blank (0 without one).
  [[gnu::noinline]] void NoteWord(std::size_t rawStart, std::size_t rawSize, bool entities, int width, int end,
                                  int blank);

  // After the measuring pass: places the line's pieces when the line holds
  // right-to-left text. Returns whether the line's pieces move.
  // lineWidth is the line's measured width.
  bool Place(std::string_view consumed, int lineWidth);
  bool Active() const { return FActive; }
  const std::vector<TPiece> &Pieces() const { return FPieces; }

  // Where a point of the measured line appears, and the other way round;
  // offsets from the line's left. Points outside the placed pieces stay.
  long long ToVisual(long long x) const;
  long long ToLogical(long long x) const;
  // Where the span [from, to) of the measured line appears: the visual spans,
  // left to right, touching ones joined.
  void ToVisual(long long from, long long to, std::vector<std::pair<long long, long long>> &out) const;

private:
  struct TWord {
    std::size_t RawStart, RawSize;
    bool Entities;
    int Offset, Width, Blank;
  };
  const TPiece *Containing(long long x, bool visual) const;

  std::vector<TWord> FWords;
  std::vector<TPiece> FPieces;      // in logical order, contiguous from 0
  std::vector<std::size_t> FByView; // indexes of FPieces in visual order
  long long FSpan = 0;
  bool FEnabled = false;
  bool FActive = false;
  // Reused buffers of the placement step.
  std::vector<std::uint32_t> FChars;
  std::vector<std::size_t> FCharEnd;
  std::string FDecoded;
};

// The device a line's drawing pass draws on while its pieces move: every
// operation is handed to the target with its horizontal coordinates moved as
// the placement says. Text goes by the point where it starts; a word drawn
// with its trailing blank is drawn as two runs, so that the blank takes its
// own place. Fills, frames and lines are cut where the pieces they cover
// part. Rotated text keeps its place.
class TPlacingDevice : public TDevice {
public:
  TPlacingDevice(TDevice &target, const TLinePlacement &placement, int origin)
      : FTarget(target), FPlacement(placement), FOrigin(origin) {}

  TFontMetrics Metrics(const TFont &font) override { return FTarget.Metrics(font); }
  int TextWidth(const TFont &font, std::string_view text) override { return FTarget.TextWidth(font, text); }
  void DrawText(const TTextRun &run) override;
  void FillRect(const TRect &r, TColor color) override;
  void Rectangle(const TRect &r, std::optional<TColor> pen, int penWidth, std::optional<TColor> brush) override;
  void Line(TPoint from, TPoint to, TColor color, int width) override;
  void InvertFocusRect(const TRect &r) override;
  void DrawPixmap(const TRect &r, const TPixmap &pixmap, std::string_view source) override;
  // A tiled page background belongs to no piece of the line: it stays.
  void DrawTiled(const TRect &r, const TPixmap &pixmap, TSize tile, TPoint origin, std::string_view source) override {
    FTarget.DrawTiled(r, pixmap, tile, origin, source);
  }
  void SetClip(const std::optional<TRect> &r) override { FTarget.SetClip(r); }
  TRgb ResolveColor(TColor color) override { return FTarget.ResolveColor(color); }
  // Pieces move sideways only: what may show is judged by the rows alone.
  bool MayShow(const TRect &r) override {
    return r.Right > r.Left && FTarget.MayShow({INT_MIN / 2, r.Top, INT_MAX / 2, r.Bottom});
  }

private:
  int X(int x) const;
  // r cut and moved: one rectangle per visual span.
  const std::vector<TRect> &Spans(const TRect &r);

  TDevice &FTarget;
  const TLinePlacement &FPlacement;
  int FOrigin; // the line's left on the device
  std::vector<std::pair<long long, long long>> FSpans;
  std::vector<TRect> FRects;
};

// The second pass of one line with its pieces placed: for the lifetime of the
// object the canvas draws through a TPlacingDevice and the probe point is the
// one in the measured line; at its end the canvas has its device back and a
// hit rectangle found on the line is moved where the line shows it. Does
// nothing when the line's placement is not active.
class TPlacedLinePass {
public:
  TPlacedLinePass(TEngine &E, int lineLeft, int hitX);
  ~TPlacedLinePass();
  TPlacedLinePass(const TPlacedLinePass &) = delete;
  TPlacedLinePass &operator=(const TPlacedLinePass &) = delete;

  // The probe point for the line's hit tests.
  int HitX() const { return FHitX; }

private:
  TEngine &E;
  int FLeft;
  int FHitX;
  TDevice *FPrevious = nullptr;
  std::optional<TPlacingDevice> FDevice;
  int FHitIndex = -1;
  TRect FHitRect{};
};

} // namespace vesket
