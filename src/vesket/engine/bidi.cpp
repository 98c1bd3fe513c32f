// The placement of right-to-left lines (bidi.h): the line's pieces, their
// levels from FriBidi, their order on screen, and the device and probe
// mapping that make the drawing and the hit tests follow.

#include "vesket/engine/bidi.h"

#include "vesket/engine/state.h"

#include <fribidi.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace vesket {

namespace {

constexpr std::uint32_t ObjectReplacement = 0xFFFC; // a gap: a neutral, as an embedded object is

int ClampInt(long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); }

// Appends the code points of UTF-8 text, and where each starts in text to
// starts; each byte of an invalid sequence becomes U+FFFD.
void AppendCodePoints(std::string_view text, std::vector<std::uint32_t> &out, std::vector<std::size_t> &starts) {
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const int len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    bool ok = len > 0 && i + len <= text.size();
    std::uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1Fu) : len == 3 ? (c & 0x0Fu) : (c & 0x07u);
    for (int k = 1; ok && k < len; ++k) {
      const unsigned char d = static_cast<unsigned char>(text[i + k]);
      ok = (d & 0xC0) == 0x80;
      cp = cp << 6 | (d & 0x3Fu);
    }
    out.push_back(ok ? cp : 0xFFFD);
    starts.push_back(i);
    i += ok ? static_cast<std::size_t>(len) : 1;
  }
}

// The first offset at or after i that is not in a run of eight ASCII bytes
// (both scans below pass ASCII eight bytes at a time).
std::size_t SkipAscii(const unsigned char *p, std::size_t i, std::size_t n) {
  std::uint64_t eight;
  while (i + 8 <= n && (std::memcpy(&eight, p + i, 8), (eight & 0x8080808080808080ull) == 0))
    i += 8;
  return i;
}

} // namespace

bool MayHoldRightToLeft(std::string_view text) {
  const auto *p = reinterpret_cast<const unsigned char *>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    i = SkipAscii(p, i, n);
    if (i >= n)
      break;
    const unsigned char c = p[i];
    if (c < 0xD6) // ASCII, continuation bytes, and lead bytes below U+0580
      continue;
    const unsigned char c1 = i + 1 < n ? p[i + 1] : 0;
    const unsigned char c2 = i + 2 < n ? p[i + 2] : 0;
    if (c == 0xD6) {
      if (c1 >= 0x90 && c1 <= 0xBF) // U+0590..U+05BF
        return true;
    } else if (c <= 0xDF) { // U+05C0..U+07FF
      return true;
    } else if (c == 0xE0) {
      if (c1 >= 0xA0 && c1 <= 0xA3) // U+0800..U+08FF
        return true;
    } else if (c == 0xE2) {
      if ((c1 == 0x80 && (c2 == 0x8F || c2 == 0xAB || c2 == 0xAE)) || (c1 == 0x81 && c2 == 0xA7))
        return true; // RLM, RLE, RLO, RLI
    } else if (c == 0xEF) {
      if ((c1 >= 0xAC && c1 <= 0xB7) || (c1 >= 0xB9 && c1 <= 0xBB)) // U+FB00..U+FDFF, U+FE70..U+FEFF
        return true;
    } else if (c == 0xF0) {
      if ((c1 == 0x90 || c1 == 0x9E) && c2 >= 0xA0) // U+10800..U+10FFF, U+1E800..U+1EFFF
        return true;
    }
  }
  return false;
}

bool MayLeadToRightToLeft(std::string_view text) {
  const auto *p = reinterpret_cast<const unsigned char *>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    i = SkipAscii(p, i, n);
    if (i >= n)
      break;
    const unsigned char c = p[i];
    if ((c >= 0xD6 && c <= 0xE0) || c == 0xE2 || c == 0xEF || c == 0xF0)
      return true;
  }
  return false;
}

namespace {

// Whether the markup tag at the start of tag (up to its ">") changes only
// the look of the text after it.
bool IsStyleTag(std::string_view tag) {
  std::size_t i = 1;
  if (i < tag.size() && tag[i] == '/')
    ++i;
  std::size_t j = i;
  while (j < tag.size() && ((tag[j] >= 'A' && tag[j] <= 'Z') || (tag[j] >= 'a' && tag[j] <= 'z')))
    ++j;
  if (j == i || j >= tag.size() || (tag[j] != '>' && tag[j] != ' '))
    return false;
  std::string name(tag.substr(i, j - i));
  for (char &c : name)
    c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  for (const char *style : {"A", "B", "I", "U", "S", "FONT", "SUB", "SUP", "SHAD", "BLINK"})
    if (name == style)
      return true;
  return false;
}

// The code point of the UTF-8 sequence at text[i..), 0 when invalid.
std::uint32_t CodePointAt(std::string_view text, std::size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  const std::size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
  if (len == 0 || i + len > text.size())
    return 0;
  std::uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1Fu) : len == 3 ? (c & 0x0Fu) : (c & 0x07u);
  for (std::size_t k = 1; k < len; ++k) {
    const auto d = static_cast<unsigned char>(text[i + k]);
    if ((d & 0xC0) != 0x80)
      return 0;
    cp = cp << 6 | (d & 0x3Fu);
  }
  return cp;
}

// How many tags and marks the search for a letter passes at most: markup of
// nothing but marks and tags would otherwise be searched through again for
// every word of it.
constexpr int JoinSearchSteps = 32;

// The joining type of the letter before the end of text (its first
// character that is no mark), past closing and opening style tags; or of the
// letter at its start. U (joins nothing) where there is none.
FriBidiJoiningType LetterBefore(std::string_view text) {
  for (int step = 0; step < JoinSearchSteps && !text.empty(); ++step) {
    if (text.back() == '>') {
      // A tag is short: a "<" far back is no tag's.
      const std::size_t from = text.size() > 256 ? text.size() - 256 : 0;
      std::size_t lt = text.substr(from).rfind('<');
      lt = lt == std::string_view::npos ? lt : from + lt;
      if (lt == std::string_view::npos || !IsStyleTag(text.substr(lt)))
        return FRIBIDI_JOINING_TYPE_U;
      text = text.substr(0, lt);
      continue;
    }
    std::size_t i = text.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
      --i;
    const FriBidiJoiningType type = fribidi_get_joining_type(CodePointAt(text, i));
    if (!FRIBIDI_IS_JOIN_SKIPPED(type))
      return type;
    text = text.substr(0, i);
  }
  return FRIBIDI_JOINING_TYPE_U;
}

FriBidiJoiningType LetterAfter(std::string_view text) {
  for (int step = 0; step < JoinSearchSteps && !text.empty(); ++step) {
    if (text.front() == '<') {
      const std::size_t gt = text.substr(0, 256).find('>');
      if (gt == std::string_view::npos || !IsStyleTag(text.substr(0, gt + 1)))
        return FRIBIDI_JOINING_TYPE_U;
      text.remove_prefix(gt + 1);
      continue;
    }
    std::size_t n = 1;
    while (n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
      ++n;
    const FriBidiJoiningType type = fribidi_get_joining_type(CodePointAt(text, 0));
    if (!FRIBIDI_IS_JOIN_SKIPPED(type))
      return type;
    text.remove_prefix(n);
  }
  return FRIBIDI_JOINING_TYPE_U;
}

// Lead bytes of U+0700..U+08FF (Syriac to Arabic Extended) and U+0600..U+06FF.
bool JoiningLead(unsigned char c, unsigned char next) {
  return (c >= 0xD8 && c <= 0xDF) || (c == 0xE0 && next >= 0xA0 && next <= 0xA3);
}

} // namespace

bool MayJoinAtStart(std::string_view word) {
  return word.size() >= 2 && JoiningLead(static_cast<unsigned char>(word[0]), static_cast<unsigned char>(word[1]));
}

bool MayJoinAtEnd(std::string_view word) {
  std::size_t i = word.size();
  while (i > 0 && (static_cast<unsigned char>(word[i - 1]) & 0xC0) == 0x80)
    --i;
  // i - 1 is the lead byte of the last character.
  return i > 0 && i < word.size() &&
         JoiningLead(static_cast<unsigned char>(word[i - 1]), static_cast<unsigned char>(word[i]));
}

bool LettersJoinAcross(std::string_view before, std::string_view after) {
  // A letter that joins the one after it, and a letter that joins the one
  // before it.
  return FRIBIDI_JOINS_LEFT(LetterBefore(before)) && FRIBIDI_JOINS_RIGHT(LetterAfter(after));
}

void TLinePlacement::NoteWord(std::size_t rawStart, std::size_t rawSize, bool entities, int width, int end, int blank,
                              const TFont &font, bool joinBefore, bool joinAfter) {
  FWords.push_back({rawStart, rawSize, entities, ClampInt(static_cast<long long>(end) - width), width, blank, font,
                    joinBefore, joinAfter});
}

bool TLinePlacement::Place(std::string_view consumed, int lineWidth, TDevice &device) {
  FActive = false;
  FPieces.clear();
  FByView.clear();
  FWordTexts.clear();
  if (FWords.empty() || !MayHoldRightToLeft(consumed))
    return false;

  // The line in logical order as segments: the glyphs of a word, its blank,
  // or a gap; each with the code points it stands for (from CharFrom on) and
  // where they start in the word's displayed text.
  struct TSegment {
    std::size_t Word; // TPiece::NoWord for a gap
    bool Blank;
    std::size_t CharFrom;
    long long Logical, Width;
  };
  std::vector<TSegment> segments;
  FChars.clear();
  FCharByte.clear(); // here: the byte offset of each code point in its word's text
  long long cursor = 0;
  auto add = [&](std::size_t word, bool blank, std::size_t charFrom, long long width) {
    segments.push_back({word, blank, charFrom, cursor, width});
    cursor += width;
  };
  for (const TWord &w : FWords) {
    if (w.Offset < cursor || w.Width < 0 || w.RawStart > consumed.size() || w.RawSize > consumed.size() - w.RawStart)
      return false; // not laid out as measured words are: left as it is
    if (w.Offset > cursor) {
      add(TPiece::NoWord, false, FChars.size(), w.Offset - cursor);
      FChars.push_back(ObjectReplacement);
      FCharByte.push_back(0);
    }
    TWordText &text = FWordTexts.emplace_back();
    const std::size_t index = FWordTexts.size() - 1;
    std::string_view display = consumed.substr(w.RawStart, w.RawSize);
    if (w.Entities) {
      FDecoded = DecodeEntities(display);
      display = FDecoded;
    }
    if (w.JoinBefore || w.JoinAfter) { // drawn between joiners (LettersJoinAcross)
      FJoined.assign(w.JoinBefore ? ZeroWidthJoiner : std::string_view());
      FJoined.append(display);
      if (w.JoinAfter)
        FJoined.append(ZeroWidthJoiner);
      display = FJoined;
    }
    text.Display.assign(display);
    text.Offset = w.Offset;
    const bool blank = !display.empty() && display.back() == ' ';
    const std::string_view glyphs = blank ? display.substr(0, display.size() - 1) : display;
    if (glyphs.empty() || !blank) {
      text.Glyphs = display.size();
      add(index, false, FChars.size(), w.Width);
      AppendCodePoints(display, FChars, FCharByte);
    } else {
      text.Glyphs = glyphs.size();
      const long long b = std::clamp(w.Blank, 0, w.Width);
      add(index, false, FChars.size(), w.Width - b);
      AppendCodePoints(glyphs, FChars, FCharByte);
      add(index, true, FChars.size(), b);
      FChars.push_back(' ');
      FCharByte.push_back(glyphs.size());
    }
  }
  if (lineWidth > cursor) { // a picture or an indent after the last word
    add(TPiece::NoWord, false, FChars.size(), lineWidth - cursor);
    FChars.push_back(ObjectReplacement);
    FCharByte.push_back(0);
  }
  // Blanks that end the line stay where they are, out of the line's extent.
  auto charEnd = [&](std::size_t i) { return i + 1 < segments.size() ? segments[i + 1].CharFrom : FChars.size(); };
  auto blankOnly = [&](std::size_t i) {
    for (std::size_t k = segments[i].CharFrom; k < charEnd(i); ++k)
      if (FChars[k] != ' ')
        return false;
    return true;
  };
  while (!segments.empty() && blankOnly(segments.size() - 1)) {
    FChars.resize(segments.back().CharFrom);
    FCharByte.resize(segments.back().CharFrom);
    segments.pop_back();
  }
  if (segments.empty())
    return false;
  FSpan = segments.back().Logical + segments.back().Width;

  // The levels of the characters.
  const auto n = static_cast<FriBidiStrIndex>(FChars.size());
  std::vector<FriBidiCharType> types(FChars.size());
  std::vector<FriBidiBracketType> brackets(FChars.size());
  std::vector<FriBidiLevel> levels(FChars.size());
  fribidi_get_bidi_types(FChars.data(), n, types.data());
  fribidi_get_bracket_types(FChars.data(), n, types.data(), brackets.data());
  FriBidiParType base = FRIBIDI_PAR_ON; // from the first strong character, else left to right
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &base, levels.data()) == 0)
    return false;

  // The pieces: a gap, a blank, or a run of a word's glyphs at one level.
  int highest = 0, lowestOdd = INT_MAX;
  auto piece = [&](const TSegment &seg, long long logical, long long width, int level, std::size_t from,
                   std::size_t size) {
    FPieces.push_back(TPiece{logical, width, 0, level, seg.Word, from, size});
    highest = std::max(highest, level);
    if (level % 2 == 1)
      lowestOdd = std::min(lowestOdd, level);
  };
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const TSegment &seg = segments[i];
    const std::size_t from = seg.CharFrom, to = charEnd(i);
    if (seg.Word != TPiece::NoWord && FWordTexts[seg.Word].PieceCount == 0)
      FWordTexts[seg.Word].FirstPiece = FPieces.size();
    if (from == to) { // a word of no characters
      piece(seg, seg.Logical, seg.Width, FRIBIDI_DIR_TO_LEVEL(base), 0, 0);
    } else if (seg.Word == TPiece::NoWord || seg.Blank) {
      const std::size_t at = seg.Word == TPiece::NoWord ? 0 : FCharByte[from];
      piece(seg, seg.Logical, seg.Width,
            *std::max_element(levels.begin() + static_cast<std::ptrdiff_t>(from),
                              levels.begin() + static_cast<std::ptrdiff_t>(to)),
            at, seg.Word == TPiece::NoWord ? 0 : FWordTexts[seg.Word].Display.size() - at);
    } else {
      // Runs of one level; all but the last measured on their own, the last
      // taking the rest of the word's width.
      const TWordText &text = FWordTexts[seg.Word];
      const std::size_t glyphEnd = text.Glyphs;
      long long logical = seg.Logical;
      const long long end = seg.Logical + seg.Width;
      for (std::size_t k = from; k < to;) {
        std::size_t j = k + 1;
        while (j < to && levels[j] == levels[k])
          ++j;
        const std::size_t byteFrom = FCharByte[k], byteTo = j < to ? FCharByte[j] : glyphEnd;
        long long width = end - logical;
        if (j < to)
          width = std::clamp<long long>(
              device.TextWidth(FWords[seg.Word].Font,
                               std::string_view(text.Display).substr(byteFrom, byteTo - byteFrom)),
              0, end - logical);
        piece(seg, logical, width, levels[k], byteFrom, byteTo - byteFrom);
        logical += width;
        k = j;
      }
    }
    if (seg.Word != TPiece::NoWord)
      FWordTexts[seg.Word].PieceCount = FPieces.size() - FWordTexts[seg.Word].FirstPiece;
  }
  if (highest == 0)
    return false;

  // From the highest level down to the lowest odd one, every run of pieces
  // at that level or higher is reversed.
  FByView.resize(FPieces.size());
  for (std::size_t i = 0; i < FByView.size(); ++i)
    FByView[i] = i;
  for (int level = highest; level >= lowestOdd; --level) {
    for (std::size_t i = 0; i < FByView.size();) {
      if (FPieces[FByView[i]].Level < level) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < FByView.size() && FPieces[FByView[j]].Level >= level)
        ++j;
      std::reverse(FByView.begin() + static_cast<std::ptrdiff_t>(i), FByView.begin() + static_cast<std::ptrdiff_t>(j));
      i = j;
    }
  }
  long long x = 0;
  for (std::size_t i : FByView) {
    FPieces[i].Visual = x;
    x += FPieces[i].Width;
  }
  FActive = true;
  return true;
}

const TLinePlacement::TPiece *TLinePlacement::Containing(long long x, bool visual) const {
  // The last piece starting at or before x; pieces of no width are passed over.
  std::size_t lo = 0, hi = FPieces.size();
  auto start = [&](std::size_t k) { return visual ? FPieces[FByView[k]].Visual : FPieces[k].Logical; };
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    if (start(mid) <= x)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo == 0)
    return nullptr;
  const TPiece &p = visual ? FPieces[FByView[lo - 1]] : FPieces[lo - 1];
  const long long from = visual ? p.Visual : p.Logical;
  return x < from + p.Width ? &p : nullptr;
}

long long TLinePlacement::ToVisual(long long x) const {
  if (!FActive || x < 0 || x >= FSpan)
    return x;
  const TPiece *p = Containing(x, false);
  return p ? p->Visual + (x - p->Logical) : x;
}

long long TLinePlacement::ToLogical(long long x) const {
  if (!FActive || x < 0 || x >= FSpan)
    return x;
  const TPiece *p = Containing(x, true);
  if (!p)
    return x;
  // A right-to-left piece runs from its right: its logical end, where a hit
  // test also takes the point just past a word, lies at its left edge, next
  // to the word as on a left-to-right line.
  return p->Level % 2 == 1 ? p->Logical + (p->Visual + p->Width - 1 - x) : p->Logical + (x - p->Visual);
}

void TLinePlacement::ToVisual(long long from, long long to, std::vector<std::pair<long long, long long>> &out) const {
  out.clear();
  if (to <= from)
    return;
  if (!FActive) {
    out.emplace_back(from, to);
    return;
  }
  if (from < 0)
    out.emplace_back(from, std::min(to, 0LL));
  const long long a = std::max(from, 0LL), b = std::min(to, FSpan);
  for (const TPiece &p : FPieces) {
    const long long s = std::max(a, p.Logical), e = std::min(b, p.Logical + p.Width);
    if (s < e)
      out.emplace_back(p.Visual + (s - p.Logical), p.Visual + (e - p.Logical));
  }
  if (to > FSpan)
    out.emplace_back(std::max(from, FSpan), to);
  std::sort(out.begin(), out.end());
  std::size_t kept = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (kept > 0 && out[i].first <= out[kept - 1].second)
      out[kept - 1].second = std::max(out[kept - 1].second, out[i].second);
    else
      out[kept++] = out[i];
  }
  out.resize(kept);
}

int TPlacingDevice::X(int x) const {
  return ClampInt(FOrigin + FPlacement.ToVisual(static_cast<long long>(x) - FOrigin));
}

const std::vector<TRect> &TPlacingDevice::Spans(const TRect &r) {
  FPlacement.ToVisual(static_cast<long long>(r.Left) - FOrigin, static_cast<long long>(r.Right) - FOrigin, FSpans);
  FRects.clear();
  for (const auto &[from, to] : FSpans)
    FRects.push_back(Rect(ClampInt(FOrigin + from), r.Top, ClampInt(FOrigin + to), r.Bottom));
  if (FRects.empty())
    FRects.push_back(r); // an empty rectangle stays as it was
  return FRects;
}

void TPlacingDevice::DrawText(const TTextRun &run) {
  auto placed = [&](TTextRun part) {
    const int left = X(part.Cell.Left);
    part.Cell.Right = ClampInt(static_cast<long long>(part.Cell.Right) + left - part.Cell.Left);
    part.Cell.Left = left;
    Target().DrawText(part);
  };
  if (run.Escapement % 3600 != 0 || !run.Font) {
    Target().DrawText(run);
    return;
  }
  // A noted word (or its glyphs without the blank) starting in it, drawn at
  // its place or a few pixels off it (a shadow): each of its pieces is drawn
  // where it stands, in its own direction.
  const long long at = static_cast<long long>(run.Cell.Left) - FOrigin;
  if (const TLinePlacement::TPiece *p = FPlacement.PieceAt(at); p && p->Word != TLinePlacement::TPiece::NoWord) {
    const TLinePlacement::TWordText &word = FPlacement.Words()[p->Word];
    const std::string_view display = word.Display;
    const bool whole = run.Text == display;
    if (whole || run.Text == display.substr(0, word.Glyphs)) {
      const long long shift = at - word.Offset;
      const auto &pieces = FPlacement.Pieces();
      std::size_t placed = 0; // the bytes of the run that have a piece
      long long glyphsWidth = 0;
      for (std::size_t k = word.FirstPiece; k < word.FirstPiece + word.PieceCount; ++k) {
        const TLinePlacement::TPiece &piece = pieces[k];
        if (piece.From >= run.Text.size() || piece.Size == 0)
          continue;
        placed = std::max(placed, piece.From + piece.Size);
        if (piece.From < word.Glyphs)
          glyphsWidth += piece.Width;
        const bool blank = piece.From >= word.Glyphs;
        TTextRun part = run;
        part.Text = run.Text.substr(piece.From, piece.Size);
        part.Cell.Left = ClampInt(FOrigin + piece.Visual + shift);
        part.Cell.Right = ClampInt(FOrigin + piece.Visual + shift + piece.Width);
        part.RightToLeft = !blank && piece.Level % 2 == 1;
        Target().DrawText(part);
      }
      if (placed < run.Text.size()) {
        // The blank that ends the line stays where it is.
        TTextRun rest = run;
        rest.Text = run.Text.substr(placed);
        rest.Cell.Left = ClampInt(run.Cell.Left + glyphsWidth);
        Target().DrawText(rest);
      }
      return;
    }
  }
  // Any other text: a word and the blank after it are two pieces; each part
  // is drawn where its piece stands.
  std::size_t end = run.Text.size();
  while (end > 0 && run.Text[end - 1] == ' ')
    --end;
  if (end == 0 || end == run.Text.size()) {
    placed(run);
    return;
  }
  TTextRun glyphs = run, blanks = run;
  glyphs.Text = run.Text.substr(0, end);
  blanks.Text = run.Text.substr(end);
  const long long cell = static_cast<long long>(run.Cell.Right) - run.Cell.Left;
  const long long w = std::clamp<long long>(Target().TextWidth(*run.Font, glyphs.Text), 0, std::max(0LL, cell));
  glyphs.Cell.Right = ClampInt(run.Cell.Left + w);
  blanks.Cell.Left = glyphs.Cell.Right;
  placed(glyphs);
  placed(blanks);
}

void TPlacingDevice::FillRect(const TRect &r, TColor color) {
  for (const TRect &part : Spans(r))
    Target().FillRect(part, color);
}

void TPlacingDevice::Rectangle(const TRect &r, std::optional<TColor> pen, int penWidth, std::optional<TColor> brush) {
  for (const TRect &part : Spans(r))
    Target().Rectangle(part, pen, penWidth, brush);
}

void TPlacingDevice::Line(TPoint from, TPoint to, TColor color, int width) {
  if (from.Y != to.Y || from.X >= to.X) {
    Target().Line({X(from.X), from.Y}, {X(to.X), to.Y}, color, width);
    return;
  }
  // A horizontal line covers the columns [from.X, to.X).
  for (const TRect &part : Spans(Rect(from.X, from.Y, to.X, from.Y)))
    Target().Line({part.Left, from.Y}, {part.Right, from.Y}, color, width);
}

void TPlacingDevice::InvertFocusRect(const TRect &r) {
  // A frame is one pixel wider on each side than what it surrounds; the
  // surrounded span is what moves.
  const long long width = static_cast<long long>(r.Right) - r.Left;
  if (width < 2) {
    const int left = X(r.Left);
    Target().InvertFocusRect(Rect(left, r.Top, ClampInt(left + width), r.Bottom));
    return;
  }
  for (TRect part : Spans(Rect(r.Left + 1, r.Top, r.Right - 1, r.Bottom))) {
    InflateRect(part, 1, 0);
    Target().InvertFocusRect(part);
  }
}

void TPlacingDevice::DrawPixmap(const TRect &r, const TPixmap &pixmap, std::string_view source) {
  const int left = X(r.Left);
  Target().DrawPixmap(Rect(left, r.Top, ClampInt(static_cast<long long>(r.Right) + left - r.Left), r.Bottom), pixmap,
                      source);
}

TPlacedLinePass::TPlacedLinePass(TEngine &e, int lineLeft, int hitX) : E(e), FLeft(lineLeft), FHitX(hitX) {
  if (!E.Placement.Active())
    return;
  FHitX = ClampInt(FLeft + E.Placement.ToLogical(static_cast<long long>(hitX) - FLeft));
  FHitIndex = E.HitIndex;
  FHitRect = E.HitRect;
  FDevice.emplace(E.Canvas.Device(), E.Placement, lineLeft);
  FPrevious = &E.Canvas.SetDevice(*FDevice);
}

TPlacedLinePass::~TPlacedLinePass() {
  if (!FDevice)
    return;
  E.Canvas.SetDevice(*FPrevious);
  if (E.HitIndex == FHitIndex && E.HitRect == FHitRect)
    return;
  // The hit rectangle spans what the anchor covers on the line, wherever its
  // pieces went.
  std::vector<std::pair<long long, long long>> spans;
  E.Placement.ToVisual(static_cast<long long>(E.HitRect.Left) - FLeft, static_cast<long long>(E.HitRect.Right) - FLeft,
                       spans);
  if (spans.empty())
    return;
  E.HitRect.Left = ClampInt(FLeft + spans.front().first);
  E.HitRect.Right = ClampInt(FLeft + spans.back().second);
}

} // namespace vesket
