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
// (left-to-right when it has none); the levels are FriBidi's, character by
// character. A word whose characters take more than one level is cut into
// runs where the level changes, each measured on its own and placed as a
// piece of its own, so that punctuation, digits and signs at a word's edge
// stand where the algorithm puts them (the full stop of "מתוך 30." at the
// line's left end, "%50" in Arabic). The widths of a word's runs add up to
// the word's measured width (the last run takes what the others leave).
// Each run is drawn as a text run of its own, marked right to left when its
// level is odd: the device lays it out from a right-to-left base, mirroring
// brackets ("(עולם)" keeps its brackets facing the word).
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

// Arabic letters joined across a change of look inside a word. A word of the
// markup ends at a tag as at a blank, so "مر<FONT color=red>حب</FONT>ا" is
// three words, each of which would be shaped on its own into isolated and
// final forms. Where a word of the markup and the one after it meet at tags
// that change only the look of text (A, B, I, U, S, FONT, SUB, SUP, SHAD,
// BLINK, opening or closing), the letter before joins the letter after, as
// their joining types say (combining marks are passed over), both are drawn
// and measured with a zero-width joiner on the joined side: each piece takes
// the joined forms it has in the whole word, in its own font. Where the look
// changes the metrics (bold), each piece keeps its own font's joined forms
// and widths. Only the line's own markup is looked at: the drawing pass sees
// no further.
//
// Whether the last letter of before (markup that ends at the meeting point)
// joins the first letter of after (markup that starts there).
bool LettersJoinAcross(std::string_view before, std::string_view after);
// Whether a word may start or end with a letter that joins: cheap tests of
// its first byte and of the lead byte of its last character (Arabic and its
// supplements, Syriac, NKo, Mandaic).
bool MayJoinAtStart(std::string_view word);
bool MayJoinAtEnd(std::string_view word);
// U+200D, the zero-width joiner, in UTF-8.
inline constexpr std::string_view ZeroWidthJoiner = "\xE2\x80\x8D";

class TLinePlacement {
public:
  // One piece of the line, at Logical in the measured line and at Visual
  // once placed, both from the line's left.
  struct TPiece {
    long long Logical = 0;
    long long Width = 0;
    long long Visual = 0;
    int Level = 0;
    // The word the piece is part of (NoWord for a gap), and the bytes of the
    // word's displayed text it shows: a run of its characters, or its blank.
    static constexpr std::size_t NoWord = static_cast<std::size_t>(-1);
    std::size_t Word = NoWord;
    std::size_t From = 0, Size = 0;
  };
  // A noted word: its text as displayed (entities decoded) and where it
  // stands on the measured line.
  struct TWordText {
    std::string Display;
    std::size_t Glyphs = 0; // bytes before its trailing blank, if any
    long long Offset = 0;
    std::size_t FirstPiece = 0, PieceCount = 0;
  };
  // The words of the placed line, in order.
  const std::vector<TWordText> &Words() const { return FWordTexts; }
  // The piece of the measured line at x (from the line's left), or null.
  const TPiece *PieceAt(long long x) const { return FActive && x >= 0 && x < FSpan ? Containing(x, false) : nullptr; }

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
  // font is the word's font, in which its runs are measured; joinBefore and
  // joinAfter tell that it is drawn after or before a zero-width joiner
  // (LettersJoinAcross).
  [[gnu::noinline]] void NoteWord(std::size_t rawStart, std::size_t rawSize, bool entities, int width, int end,
                                  int blank, const TFont &font, bool joinBefore, bool joinAfter);

  // After the measuring pass: places the line's pieces when the line holds
  // right-to-left text. Returns whether the line's pieces move.
  // lineWidth is the line's measured width; device measures the runs of
  // words cut where their level changes.
  bool Place(std::string_view consumed, int lineWidth, TDevice &device);
  bool Active() const { return FActive; }
  const std::vector<TPiece> &Pieces() const { return FPieces; }

  // Where a point of the measured line appears, and the other way round;
  // offsets from the line's left. Points outside the placed pieces stay.
  // ToLogical runs through a right-to-left piece from its right, so that the
  // logical end of a word lies at its left edge.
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
    TFont Font;
    bool JoinBefore, JoinAfter;
  };
  const TPiece *Containing(long long x, bool visual) const;

  std::vector<TWord> FWords;
  std::vector<TWordText> FWordTexts;
  std::vector<TPiece> FPieces;      // in logical order, contiguous from 0
  std::vector<std::size_t> FByView; // indexes of FPieces in visual order
  long long FSpan = 0;
  bool FEnabled = false;
  bool FActive = false;
  // Reused buffers of the placement step.
  std::vector<std::uint32_t> FChars;
  std::vector<std::size_t> FCharByte;
  std::string FDecoded;
  std::string FJoined;
};

// The device a line's drawing pass draws on while its pieces move: every
// operation is handed to the target with its horizontal coordinates moved as
// the placement says. Text goes by the point where it starts; a word drawn
// with its trailing blank is drawn as two runs, so that the blank takes its
// own place. Fills, frames and lines are cut where the pieces they cover
// part. Rotated text keeps its place.
class TPlacingDevice : public TForwardingDevice {
public:
  TPlacingDevice(TDevice &target, const TLinePlacement &placement, int origin)
      : TForwardingDevice(target), FPlacement(placement), FOrigin(origin) {}

  void DrawText(const TTextRun &run) override;
  void FillRect(const TRect &r, TColor color) override;
  void Rectangle(const TRect &r, std::optional<TColor> pen, int penWidth, std::optional<TColor> brush) override;
  void Line(TPoint from, TPoint to, TColor color, int width) override;
  void InvertFocusRect(const TRect &r) override;
  void DrawPixmap(const TRect &r, const TPixmap &pixmap, std::string_view source) override;
  // A tiled page background and a clip belong to no piece of the line: they
  // are handed on unmoved. Text moves after it is measured: where its glyphs
  // reach is not known here.
  std::optional<TRect> TextInk(const TTextRun &) override { return std::nullopt; }
  // Pieces move sideways only: what may show is judged by the rows alone.
  bool MayShow(const TRect &r) override {
    return r.Right > r.Left && Target().MayShow({INT_MIN / 2, r.Top, INT_MAX / 2, r.Bottom});
  }

private:
  int X(int x) const;
  // r cut and moved: one rectangle per visual span.
  const std::vector<TRect> &Spans(const TRect &r);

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
