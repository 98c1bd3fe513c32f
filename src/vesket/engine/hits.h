#pragma once
// The hit tests of a probing pass, as a kept layout notes them line by line
// (layout.h). Where a line's tests are made does not depend on the probe
// point: the point only decides which tests succeed. So the full pass that
// lays a text out notes, in the order the drawing pass makes them, the word
// and picture tests of each line and the closing tags that report a waiting
// hit; a later probe goes through the notes of the lines that can answer and
// gives the outputs the engine would, without running a line.

#include "vesket/platform/types.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vesket {

struct THitNote {
  enum TKind : std::uint8_t { Word, Picture, Close };
  // Word: X0 <= x <= X1 hits the line; with Y0 < y < Y1 as well, the anchor's
  //   href (Href(Value)) becomes the hit's, which then waits for a closing tag.
  // Picture: X0 < x < X1 and Y0 < y < Y1 hit the line and give the href.
  // Close: a waiting hit ends here, with anchor number Value and the
  //   rectangle (X0, Y0, X1, Y1).
  int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
  int Value = 0;
  TKind Kind = Word;
};

// What the recording pass fills: the notes of every line, one after the
// other, and the hrefs they name, one after the other in one string.
struct THitLog {
  std::vector<THitNote> Notes;
  std::string HrefText;
  std::vector<std::size_t> HrefEnds; // where each href ends in HrefText

  std::string_view Href(int index) const {
    const std::size_t i = static_cast<std::size_t>(index);
    const std::size_t begin = i == 0 ? 0 : HrefEnds[i - 1];
    return std::string_view(HrefText).substr(begin, HrefEnds[i] - begin);
  }
  std::size_t LineBegin = 0; // the first note of the current line
  // False once the current line made a test whose bounds do not fit the notes.
  bool LineExact = true;

  void BeginLine() {
    LineBegin = Notes.size();
    LineExact = true;
  }

  void NoteWord(long long x0, long long x1, int y0, int y1, const std::string &href) {
    // Adjacent words of one anchor at one height make one test: either gives
    // the same answer.
    if (Notes.size() > LineBegin) {
      THitNote &last = Notes.back();
      if (last.Kind == THitNote::Word && last.Y0 == y0 && last.Y1 == y1 && Href(last.Value) == href &&
          x0 <= static_cast<long long>(last.X1) + 1 && static_cast<long long>(last.X0) <= x1 + 1) {
        Widen(last, std::min<long long>(x0, last.X0), std::max<long long>(x1, last.X1));
        return;
      }
    }
    THitNote &note = Notes.emplace_back();
    note.Kind = THitNote::Word;
    note.Y0 = y0;
    note.Y1 = y1;
    note.Value = HrefIndex(href);
    Widen(note, x0, x1);
  }

  void NotePicture(long long x0, long long x1, int y0, int y1, const std::string &href) {
    THitNote &note = Notes.emplace_back();
    note.Kind = THitNote::Picture;
    note.Y0 = y0;
    note.Y1 = y1;
    note.Value = HrefIndex(href);
    Widen(note, x0, x1);
  }

  void NoteClose(const TRect &r, int number) {
    THitNote &note = Notes.emplace_back();
    note.Kind = THitNote::Close;
    note.X0 = r.Left;
    note.Y0 = r.Top;
    note.X1 = r.Right;
    note.Y1 = r.Bottom;
    note.Value = number;
  }

private:
  void Widen(THitNote &note, long long x0, long long x1) {
    constexpr long long lo = -2147483647LL - 1, hi = 2147483647LL;
    if (x0 < lo || x0 > hi || x1 < lo || x1 > hi)
      LineExact = false; // the line is answered by running it
    note.X0 = static_cast<int>(std::clamp(x0, lo, hi));
    note.X1 = static_cast<int>(std::clamp(x1, lo, hi));
  }

  int HrefIndex(const std::string &href) {
    if (HrefEnds.empty() || Href(static_cast<int>(HrefEnds.size() - 1)) != href) {
      HrefText += href;
      HrefEnds.push_back(HrefText.size());
    }
    return static_cast<int>(HrefEnds.size() - 1);
  }
};

} // namespace vesket
