#pragma once
// TTextMap: where the characters of a label's plain text stand, for
// selection, copying and screen readers. It is made from one layout of the
// label's text (the words drawn in the label's layout value, LayOutLabel in
// anchor_layout.h): each drawn run is found
// in the plain text, after the runs before it and past blanks and line breaks
// only (a run that is not found there, such as a list bullet, is drawn
// decoration and takes no offsets). Offsets count UTF-16 code units, as
// QString does:
//
//   plain text   "See the site.\nNext"
//   runs         [See][the][site.]       line 0
//                [Next]                  line 1
//   offsets       0    4    8   13        14 (the '\n' between the lines)
//
// Within a run the edge of each character is the width of the run up to it,
// measured in the run's font (from the right in a right-to-left word, whose
// characters the device draws in their own order). Runs are grouped into
// lines by their cells: a run whose cell starts below every cell of the line
// so far starts a new one.

#include "vesket/platform/graphics.h"
#include "vesket/platform/types.h"

#include <QRect>
#include <QString>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vesket {

class TVesket;
class TDevice;
struct TLabelLayout;

class TTextMap {
public:
  struct TRun {
    int Start = 0, End = 0; // the offsets of its characters: [Start, End)
    TRect Cell;
    std::size_t Op = 0; // its operation among the layout's words (TLabelLayout::Drawn): its text and font
    bool RightToLeft = false;
    bool Turned = false; // drawn turned (<R>): its cell is where it would stand unturned
    int Line = 0;
    std::vector<int> Edges; // x of the edge before each offset from Start to End, in client coordinates
  };
  struct TLine {
    int Top = 0, Bottom = 0; // the band of its cells
    int Start = 0, End = 0;  // the offsets its runs cover
    int Left = 0, Right = 0;
    int FirstRun = 0, EndRun = 0; // its runs: [FirstRun, EndRun) of Runs()
  };

  TTextMap() = default;
  // The map of a layout, which it shares; device measures the runs.
  TTextMap(std::shared_ptr<const TLabelLayout> layout, TDevice &device);

  const QString &Text() const { return FText; }
  const std::vector<TRun> &Runs() const { return FRuns; }
  const std::vector<TLine> &Lines() const { return FLines; }
  // A run's text as drawn, and its font.
  std::string_view RunText(const TRun &run) const;
  const TFont &RunFont(const TRun &run) const;

  // The offset of the character edge nearest to p (client coordinates): on
  // the line whose band holds p.y (the first above the text, the last below
  // it), the edge nearest to p.x; beyond a line's ends, its first or last offset.
  int OffsetAt(QPoint p) const;
  // Turned runs have no rectangles: Rects, CharacterRect and CharacterAt
  // leave them out.
  //
  // The offset of the character whose cell holds p, or -1.
  int CharacterAt(QPoint p) const;
  // Where [from, to) is drawn: a rectangle for the selected part of each run
  // and for each selected gap between two runs of a line.
  std::vector<QRect> Rects(int from, int to) const;
  // The cell of the character at offset (an empty rectangle where none is
  // drawn).
  QRect CharacterRect(int offset) const;
  // Where a text cursor at offset stands: a rectangle a pixel wide, as tall
  // as the run it touches, at the edge before offset (in a gap between runs,
  // at the end of the run before it); empty without runs.
  QRect CaretRect(int offset) const;
  // The line holding offset (the one before a gap between lines), as offsets.
  int LineOf(int offset) const;
  std::pair<int, int> LineRange(int line) const;

private:
  std::shared_ptr<const TLabelLayout> FLayout;
  QString FText;
  std::vector<TRun> FRuns;
  std::vector<TLine> FLines;
};

// One layout of label (LayOutLabel) made into a map.
TTextMap MapLabelText(TVesket &label);

} // namespace vesket
