// The line scanner: words, entities, the "<#" step, the hit test on text, the
// dispatch of tags by their first letter, and tag consumption.

#include "vesket/engine/attributes.h"
#include "vesket/engine/bidi.h"
#include "vesket/engine/linebreak.h"
#include "vesket/engine/state.h"
#include "vesket/engine/tags.h"

#include <algorithm>
#include <cstdint>

namespace vesket {

namespace {

constexpr unsigned MeasureFlags = DT_NOPREFIX | DT_CALCRECT | DT_EXTERNALLEADING | DT_EXPANDTABS;
constexpr unsigned DrawFlags = DT_NOPREFIX | DT_EXTERNALLEADING | DT_NOCLIP | DT_EXPANDTABS | DT_SINGLELINE | DT_BOTTOM;
constexpr unsigned AdvanceFlags = DT_EDITCONTROL | DT_NOPREFIX | DT_CALCRECT | DT_EXTERNALLEADING | DT_EXPANDTABS;

inline char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Opening tags, by their second character.
void DispatchOpening(TLine &L) {
  const std::string_view r = L.Remaining.View();
  const char letter = r.size() > 1 ? UpperAscii(r[1]) : '\0';
  switch (letter) {
  case 'A':
    OpenAnchor(L);
    break;
  case 'B': // the tests exclude one another
    if (StartsWithNoCase(r, "<B>"))
      OpenBold(L);
    else if (StartsWithNoCase(r, "<BR>"))
      LineBreak(L);
    else if (StartsWithNoCase(r, "<BLINK"))
      OpenBlink(L);
    else if (StartsWithNoCase(r, "<BODY"))
      PageBackground(L);
    break;
  case 'F':
    if (L.TagEnd != std::string_view::npos)
      OpenFont(L);
    break;
  case 'H':
    Rule(L);
    break;
  case 'I':
    if (StartsWithNoCase(r, "<I>"))
      OpenItalic(L);
    else if (StartsWithNoCase(r, "<IND"))
      Indent(L);
    else if (StartsWithNoCase(r, "<IMG"))
      InlineImage(L);
    break;
  case 'L':
    ListItem(L);
    break;
  case 'P':
    if (L.TagEnd != std::string_view::npos)
      OpenParagraph(L);
    break;
  case 'R':
    OpenRotation(L);
    break;
  case 'S':
    if (StartsWithNoCase(r, "<S>"))
      OpenStrikeOut(L);
    else if (StartsWithNoCase(r, "<SUB>"))
      OpenSub(L);
    else if (StartsWithNoCase(r, "<SUP>"))
      OpenSup(L);
    else if (StartsWithNoCase(r, "<SHAD>"))
      OpenShadow(L);
    break;
  case 'U':
    if (StartsWithNoCase(r, "<UL>"))
      OpenList(L);
    else
      OpenUnderline(L);
    break;
  default:
    break;
  }
}

// Closing tags, by their third character.
void DispatchClosing(TLine &L) {
  const std::string_view r = L.Remaining.View();
  const char letter = r.size() > 2 ? UpperAscii(r[2]) : '\0';
  const char fourth = r.size() > 3 ? UpperAscii(r[3]) : '\0';
  switch (letter) {
  case 'A':
    CloseAnchor(L);
    break;
  case 'B':
    if (StartsWithNoCase(r, "</BL"))
      CloseBlink(L);
    else
      CloseBold(L);
    break;
  case 'F':
    CloseFont(L);
    break;
  case 'I':
    CloseItalic(L);
    break;
  case 'P':
    CloseParagraph(L);
    break;
  case 'R':
    CloseRotation(L);
    break;
  case 'S':
    if (fourth == 'U')
      CloseSubSup(L);
    else if (fourth == 'H')
      CloseShadow(L);
    else
      CloseStrikeOut(L);
    break;
  case 'U':
    if (StartsWithNoCase(r, "</UL>") && L.E.ListDepth > 0)
      CloseList(L);
    else
      CloseUnderline(L);
    break;
  default:
    break;
  }
}

// Appends word to out with its entities decoded.
void AppendDecoded(std::string_view word, std::string &out) {
  std::size_t i = 0;
  while (i < word.size()) {
    const std::size_t amp = word.find('&', i);
    out.append(word.substr(i, amp == std::string_view::npos ? std::string_view::npos : amp - i));
    if (amp == std::string_view::npos)
      break;
    const std::string_view rest = word.substr(amp);
    if (StartsWithNoCase(rest, "&lt;")) {
      out += '<';
      i = amp + 4;
    } else if (StartsWithNoCase(rest, "&gt;")) {
      out += '>';
      i = amp + 4;
    } else if (StartsWithNoCase(rest, "&amp;")) {
      out += '&';
      i = amp + 5;
    } else if (StartsWithNoCase(rest, "&quot;")) {
      out += '"';
      i = amp + 6;
    } else {
      out += '&';
      i = amp + 1;
    }
  }
}

// What the words of one line procedure call share, so that laying out a word
// allocates nothing: the buffer for words with entities, and the width of a
// blank in the canvas font as it was when last measured.
struct TWordScratch {
  std::string Decoded;
  std::string Joined; // a word between zero-width joiners
  std::vector<std::size_t> Breaks;
  bool SpaceKnown = false;
  std::uint64_t SpaceRevision = 0;
  int SpaceWidth = 0;
};

// ExtractWord, telling also whether the word holds an "&".
std::string_view ScanWord(std::string_view remaining, bool &ampersand) {
  ampersand = false;
  for (std::size_t i = 0; i < remaining.size(); ++i) {
    const char c = remaining[i];
    if (static_cast<unsigned char>(c) > '<') // letters and most text: one test
      continue;
    if (c == '<')
      return remaining.substr(0, i);
    if (c == ' ')
      return remaining.substr(0, i + 1);
    ampersand |= c == '&';
  }
  return remaining;
}

// The word as displayed: the raw word itself unless it holds an entity.
std::string_view Displayed(std::string_view rawWord, bool ampersand, TWordScratch &scratch) {
  if (!ampersand)
    return rawWord;
  scratch.Decoded.clear();
  AppendDecoded(rawWord, scratch.Decoded);
  return scratch.Decoded;
}

// The width of a blank in the canvas font; measured again only after its
// face, height or style changed.
int SpaceWidth(TCanvas &C, TWordScratch &scratch) {
  if (!scratch.SpaceKnown || scratch.SpaceRevision != C.Font().ShapeRevision()) {
    scratch.SpaceWidth = C.TextWidth(" ");
    scratch.SpaceRevision = C.Font().ShapeRevision();
    scratch.SpaceKnown = true;
  }
  return scratch.SpaceWidth;
}

// Measures, draws or probes one word; then decides whether it fits.
void LayOutWord(TLine &L, std::string_view rawWord, bool ampersand, TWordScratch &scratch) {
  TEngine &E = L.E;
  TCanvas &C = L.Canvas;
  std::string_view display = Displayed(rawWord, ampersand, scratch);
  // Letters that join across the tags around the word (bidi.h) are measured
  // and drawn with a zero-width joiner on that side; the plain text has none.
  const std::string_view plain = display;
  L.JoinBefore = L.JoinAfter = false;
  if (MayJoinAtStart(rawWord) || MayJoinAtEnd(rawWord)) [[unlikely]] {
    L.JoinBefore = MayJoinAtStart(rawWord) && LettersJoinAcross(L.Consumed, rawWord);
    L.JoinAfter = rawWord.back() != ' ' && MayJoinAtEnd(rawWord) &&
                  LettersJoinAcross(rawWord, L.Remaining.View().substr(rawWord.size()));
    if (L.JoinBefore || L.JoinAfter) {
      scratch.Joined.assign(L.JoinBefore ? ZeroWidthJoiner : std::string_view());
      scratch.Joined.append(display);
      if (L.JoinAfter)
        scratch.Joined.append(ZeroWidthJoiner);
      display = scratch.Joined;
    }
  }

  // Word metrics, in both modes.
  const int h = C.TextHeight(display);
  if (E.SubActive && L.SubDrop < h / 4)
    L.SubDrop = h / 4;
  if (E.SupActive && L.SupLift < h / 4)
    L.SupLift = h / 4;
  if (L.LineHeight < h)
    L.LineHeight = h;

  if (L.Probe) {
    L.PenRect = L.LineRect;
    C.DrawText(display, L.PenRect, MeasureFlags);
    const int w = L.PenRect.Right - L.PenRect.Left;
    if (w < 0 || w >= (1 << 28))
      E.LineIrregular = true;
    if (L.PenRect.Bottom > E.LineTextBottom)
      E.LineTextBottom = L.PenRect.Bottom;
    L.LineWidth = SatAdd(L.LineWidth, w);
    if (L.RecordsHits() && E.InAnchor) {
      NoteHitTest(E, L.PenRect.Top, L.PenRect.Bottom);
      if (E.HitLog) [[unlikely]]
        E.HitLog->NoteWord(static_cast<long long>(L.PenRect.Left) + L.LineWidth - w,
                           static_cast<long long>(L.PenRect.Left) + L.LineWidth, L.PenRect.Top, L.PenRect.Bottom,
                           E.AnchorHref);
      const long long x = static_cast<long long>(L.HitX) - L.PenRect.Left;
      if (static_cast<long long>(L.LineWidth) - w <= x && x <= L.LineWidth) {
        L.LineHit = true;
        if (L.PenRect.Top < L.HitY && L.HitY < L.PenRect.Bottom) {
          E.HitHref = E.AnchorHref;
          E.HitPending = true;
        }
      }
    }
  } else {
    if (E.SupActive)
      L.PenRect.Bottom = WrapSub(L.PenRect.Bottom, L.SupLift);
    if (E.SubActive)
      L.PenRect.Bottom = WrapAdd(L.PenRect.Bottom, L.SubDrop);
    L.PenRect.Bottom = WrapSub(L.PenRect.Bottom, L.ImageLift);
    if (E.ShadowActive) {
      OffsetRect(L.PenRect, E.ShadowOffset, E.ShadowOffset);
      const TColor color = C.Font().Color();
      C.Font().SetColor(E.ShadowColor);
      C.DrawText(display, L.PenRect, DrawFlags);
      OffsetRect(L.PenRect, -E.ShadowOffset, -E.ShadowOffset);
      C.Font().SetColor(color);
    }
    C.DrawText(display, L.PenRect, DrawFlags);
    C.DrawText(display, L.PenRect, AdvanceFlags);
    if (E.InAnchor && E.FocusedIndex == E.LinkCount - 1)
      E.FocusedHref = E.AnchorHref;
    if (E.InAnchor && E.EveryAnchor && E.LinkCount >= 1) {
      TAnchorFrame &frame = FrameOf(E, E.LinkCount);
      frame.Drawn = true;
      frame.Href = E.AnchorHref;
    }
    L.PenRect.Left = L.PenRect.Right;
    L.PenRect.Right = L.LineRect.Right;
    L.PenRect.Top = L.LineRect.Top;
    L.PenRect.Bottom = L.LineRect.Bottom;
  }

  // Fit test. The drawing pass replays what the measuring pass consumed, whole.
  const long long W = static_cast<long long>(L.LineRect.Right) - L.LineRect.Left;
  const long long wPrime = static_cast<long long>(L.PenRect.Right) - L.PenRect.Left;
  if (!E.MeasuringPass || L.LineWidth < W || wPrime >= W) {
    L.TrailingSpace = rawWord.back() == ' ' ? SpaceWidth(C, scratch) : 0;
    L.Consumed.append(rawWord);
    if (E.MeasuringPass)
      E.PlainText += plain;
    L.Remaining.Consume(rawWord.size()); // rawWord and display are not used past this point
  } else {
    L.LineDone = true;
    L.LineWidth = static_cast<int>(std::max<long long>(L.LineWidth - wPrime, -2147483648LL));
  }
}

// Words longer than this are never broken inside: every line the rest of a
// word starts costs a scan of the rest, so breaking a word of n bytes costs
// n times its lines.
constexpr std::size_t MaxBrokenWord = 65536;

// How much of a word the measuring pass lays out. All of it, unless it does
// not fit on the line where the blank rule would still keep it there (it is
// the line's first word, or wider than the whole line) and it holds a break
// of a script written without blanks (linebreak.h). Then its longest part up
// to such a break that fits (as a word fits: short of the line's right end);
// when none does, its part up to the first break on a line of its own, or 0
// after other words: the word starts the next line. The rest of the word
// starts the next line. Words with entities are taken whole.
std::size_t WordPart(TLine &L, std::string_view rawWord, bool ampersand, TWordScratch &scratch) {
  const std::size_t size = rawWord.size();
  if (!L.E.MeasuringPass || ampersand || size > MaxBrokenWord || !MayHoldUnspacedScript(rawWord))
    return size;
  const long long W = static_cast<long long>(L.LineRect.Right) - L.LineRect.Left;
  // Measured as the word itself is measured.
  auto width = [&](std::size_t bytes) {
    TRect r = L.LineRect;
    L.Canvas.DrawText(rawWord.substr(0, bytes), r, MeasureFlags);
    return static_cast<long long>(r.Right) - r.Left;
  };
  // A start of the word, grown until it is wider than the line, then doubled
  // so that the breaks that can fit are found in their context; it ends where
  // a character does.
  auto grow = [&](std::size_t bytes) {
    bytes = std::min(size, bytes);
    while (bytes < size && (static_cast<unsigned char>(rawWord[bytes]) & 0xC0) == 0x80)
      ++bytes;
    return bytes;
  };
  std::size_t head = 0;
  long long headWidth = 0;
  do {
    head = grow(std::max<std::size_t>(64, head * 4));
    headWidth = width(head);
  } while (head < size && headWidth < W);
  if (head == size && (L.LineWidth + headWidth < W || (L.Words > 0 && headWidth < W)))
    return size;
  head = grow(head * 2);
  std::vector<std::size_t> &breaks = scratch.Breaks;
  UnspacedBreaks(rawWord.substr(0, head), breaks);
  if (breaks.empty())
    return size;
  // Widths grow with the part: the last break whose part fits.
  std::size_t lo = 0, hi = breaks.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (L.LineWidth + width(breaks[mid]) < W)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo > 0)
    return breaks[lo - 1];
  return L.Words > 0 ? 0 : breaks.front();
}

} // namespace

std::string_view ExtractWord(std::string_view remaining) {
  bool ampersand;
  return ScanWord(remaining, ampersand);
}

std::string DecodeEntities(std::string_view word) {
  std::string out;
  out.reserve(word.size());
  AppendDecoded(word, out);
  return out;
}

std::string_view TagAttributes(TLine &L, std::size_t start) {
  const std::string_view text = AttributeText(L.Remaining.View(), start);
  if (L.E.MeasuringPass && L.TagEnd != std::string_view::npos && !text.empty()) {
    // What the text holds past the tag's ">" can change a value only through
    // a double quote (no attribute name fits in it). The tag starts where the
    // consumed piece ends.
    const std::size_t from = static_cast<std::size_t>(text.data() - L.Remaining.View().data());
    const std::size_t end = from + text.size();
    const std::size_t past = L.TagEnd + 1;
    if (end > past) {
      const std::size_t quote = L.Remaining.View().substr(past, end - past).rfind('"');
      if (quote != std::string_view::npos)
        L.E.QuoteReadPastTag = std::max(L.E.QuoteReadPastTag, L.Consumed.size() + past + quote + 1);
    }
  }
  return text;
}

void RenderMarkupLine(TEngine &E, TMarkup &Remaining, TRect LineRect, bool Probe, int &LineWidth, int &LineHeight,
                      int &SubDrop, int &SupLift, int &ImageLift, int &Alignment, int HitX, int HitY, bool &LineHit,
                      std::string &Consumed) {
  Consumed.clear();
  LineRect.Bottom = WrapSub(LineRect.Bottom, SubDrop);
  TLine L{E,       E.Canvas,  Remaining, LineRect, Probe, LineWidth, LineHeight, SubDrop,
          SupLift, ImageLift, Alignment, HitX,     HitY,  LineHit,   Consumed};
  LineWidth = 0;
  LineHit = false;
  L.PenRect = LineRect;
  BeginLineRotations(L);
  ParagraphBandAtLineStart(L);

  TWordScratch scratch;
  const bool noteWords = E.MeasuringPass && E.Placement.Enabled();
  while (!Remaining.Empty() && !L.LineDone && !L.StopLine) {
    std::string_view word;
    bool ampersand;
    for (;;) { // the word ends at the first "<" or blank of the settled markup
      word = ScanWord(Remaining.View(), ampersand);
      if (!Remaining.SettleBefore(word.size() + 1))
        break;
      E.LineIrregular = true;
    }
    if (!word.empty()) {
      const std::size_t part = WordPart(L, word, ampersand, scratch);
      if (part == 0) { // the word starts the next line
        L.LineDone = true;
        break;
      }
      const bool broken = part < word.size();
      word = word.substr(0, part);
      LayOutWord(L, word, ampersand, scratch);
      // A word the measuring pass kept, with its measured rectangle in the pen
      // rectangle, for the placement of right-to-left lines (bidi.h).
      if (noteWords && !L.LineDone) [[unlikely]]
        E.Placement.NoteWord(L.Consumed.size() - word.size(), word.size(), ampersand, L.PenRect.Right - L.PenRect.Left,
                             L.LineWidth, L.TrailingSpace, L.Canvas.Font(), L.JoinBefore, L.JoinAfter);
      if (!L.LineDone) {
        ++L.Words;
        // A word broken inside: its rest starts the next line.
        if (broken)
          L.LineDone = true;
      }
    }
    Remaining.HashTagStep();
    if (L.LineDone)
      break;
    if (Remaining.SettleBefore(1))
      E.LineIrregular = true;
    if (!Remaining.StartsWith('<'))
      continue;
    // A handler reads the tag up to its first ">" and a few characters more.
    for (;;) {
      L.TagEnd = Remaining.Find('>');
      if (!Remaining.SettleBefore(L.TagEnd == std::string_view::npos ? L.TagEnd : L.TagEnd + 8))
        break;
      E.LineIrregular = true;
    }

    const std::string_view r = Remaining.View();
    if (r.size() > 1 && r[1] == '/')
      DispatchClosing(L);
    else
      DispatchOpening(L);

    if (L.StopLine)
      break;
    const std::size_t gt = L.TagEnd; // handlers only read the markup
    if (gt != std::string_view::npos) {
      L.Consumed.append(Remaining.View().substr(0, gt + 1));
      Remaining.Consume(gt + 1);
    } else {
      Remaining.Clear(); // an unterminated tag drops the rest of the markup
      E.LineIrregular = true;
    }
  }

  LineWidth = SatAdd(LineWidth, -L.TrailingSpace);
  if (LineWidth > E.ExtentX)
    E.ExtentX = LineWidth;
  FocusRectAtLineEnd(L);
  EndLineRotations(L);
  if (Consumed.find("<#") != std::string::npos)
    E.LineIrregular = true; // the second pass would rewrite it again
  if (E.MeasuringPass && E.QuoteReadPastTag > Consumed.size() && !Remaining.Empty())
    E.LineIrregular = true; // a quote read past the piece the second pass replays
}

} // namespace vesket
