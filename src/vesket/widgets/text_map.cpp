#include "vesket/widgets/text_map.h"

#include "vesket/control/vesket.h"
#include "vesket/platform/device.h"
#include "vesket/widgets/anchor_layout.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace vesket {

namespace {

// Runs longer than this (in bytes) are measured character by character.
constexpr std::size_t LongRun = 64;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The length of the UTF-8 sequence a byte starts (1 for a stray byte).
std::size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8)
    return 4;
  if (lead >= 0xE0 && lead < 0xF0)
    return 3;
  if (lead >= 0xC0 && lead < 0xE0)
    return 2;
  return 1;
}

// The UTF-16 offset of each byte offset of text (a byte inside a sequence
// counts as the sequence's start), text.size() + 1 entries.
std::vector<int> Utf16Offsets(const std::string &text) {
  std::vector<int> offsets(text.size() + 1, 0);
  int units = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = std::min(SequenceLength(static_cast<unsigned char>(text[i])), text.size() - i);
    for (std::size_t k = 0; k < n; ++k)
      offsets[i + k] = units;
    units += n == 4 ? 2 : 1;
    i += n;
  }
  offsets[text.size()] = units;
  return offsets;
}

bool StartsRightToLeft(const QString &text) {
  for (const QChar c : text) {
    const QChar::Direction d = c.direction();
    if (d == QChar::DirL)
      return false;
    if (d == QChar::DirR || d == QChar::DirAL)
      return true;
  }
  return false;
}

QRect ToQRect(int left, int top, int right, int bottom) {
  return QRect(QPoint(std::min(left, right), top), QPoint(std::max(left, right) - 1, bottom - 1));
}

} // namespace

TTextMap::TTextMap(std::shared_ptr<const TLabelLayout> shared, TDevice &device) : FLayout(std::move(shared)) {
  if (!FLayout)
    return;
  const TLabelLayout &layout = *FLayout;
  const std::string &plain = layout.PlainText;
  FText = QString::fromUtf8(plain.data(), static_cast<qsizetype>(plain.size()));
  const std::vector<int> units = Utf16Offsets(plain);
  std::size_t cursor = 0;
  for (std::size_t index = 0; index < layout.Drawn.Ops.size(); ++index) {
    const TDisplayOp &op = layout.Drawn.Ops[index];
    const std::string_view drawn = layout.Drawn.TextOf(op);
    if (op.Kind != TDisplayOp::Text || drawn.empty())
      continue;
    // The run where the text goes on, past blanks only.
    std::size_t at = cursor;
    while (at < plain.size() && IsBlank(plain[at]) && plain.compare(at, drawn.size(), drawn) != 0)
      ++at;
    if (plain.compare(at, drawn.size(), drawn) != 0)
      continue; // drawn, but not text: a bullet
    cursor = at + drawn.size();
    TRun run;
    run.Start = units[at];
    run.End = units[cursor];
    run.Cell = op.R;
    run.Op = index;
    run.Turned = op.Number % 3600 != 0;
    const std::string_view text = drawn;
    const TFont &font = layout.Drawn.FontOf(op);
    run.RightToLeft = StartsRightToLeft(FText.mid(run.Start, run.End - run.Start));
    // The edge before each offset: the width of the run up to it. A long run
    // (a word of hundreds of letters) is not measured again for each of its
    // characters: its characters' own widths are added up, and scaled to the
    // width of the whole.
    const int width = device.TextWidth(font, text);
    const bool longRun = text.size() > LongRun;
    long long sum = 0, total = 0;
    if (longRun)
      for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = std::min(SequenceLength(static_cast<unsigned char>(text[i])), text.size() - i);
        total += device.TextWidth(font, text.substr(i, n));
        i += n;
      }
    run.Edges.reserve(static_cast<std::size_t>(run.End - run.Start + 1));
    for (std::size_t i = 0; i <= text.size();) {
      int before = 0;
      if (i == text.size())
        before = width;
      else if (longRun)
        before = total > 0 ? static_cast<int>(sum * width / total) : 0;
      else if (i > 0)
        before = device.TextWidth(font, text.substr(0, i));
      const int x = run.RightToLeft ? run.Cell.Left + width - before : run.Cell.Left + before;
      run.Edges.push_back(x);
      if (i == text.size())
        break;
      const std::size_t n = std::min(SequenceLength(static_cast<unsigned char>(text[i])), text.size() - i);
      if (n == 4)
        run.Edges.push_back(x); // the second half of a surrogate pair
      if (longRun)
        sum += device.TextWidth(font, text.substr(i, n));
      i += n;
    }
    run.Edges.resize(static_cast<std::size_t>(run.End - run.Start + 1), run.Edges.back());
    // A new line when the cell lies below every cell of the line so far.
    if (FLines.empty() || run.Cell.Top >= FLines.back().Bottom) {
      TLine line;
      line.Top = run.Cell.Top;
      line.Bottom = run.Cell.Bottom;
      line.Start = run.Start;
      line.End = run.End;
      line.Left = INT_MAX;
      line.Right = INT_MIN;
      line.FirstRun = static_cast<int>(FRuns.size());
      FLines.push_back(line);
    }
    TLine &line = FLines.back();
    line.Top = std::min(line.Top, run.Cell.Top);
    line.Bottom = std::max(line.Bottom, run.Cell.Bottom);
    line.Start = std::min(line.Start, run.Start);
    line.End = std::max(line.End, run.End);
    line.Left = std::min({line.Left, run.Edges.front(), run.Edges.back()});
    line.Right = std::max({line.Right, run.Edges.front(), run.Edges.back()});
    run.Line = static_cast<int>(FLines.size()) - 1;
    FRuns.push_back(std::move(run));
    line.EndRun = static_cast<int>(FRuns.size());
  }
}

int TTextMap::OffsetAt(QPoint p) const {
  if (FLines.empty())
    return 0;
  // The line whose band holds the point, or the nearest; on it the nearest
  // character edge (beyond the line's ends, the nearer end).
  std::size_t line = 0;
  while (line + 1 < FLines.size() && p.y() >= FLines[line].Bottom && p.y() >= FLines[line + 1].Top)
    ++line;
  const TLine &l = FLines[line];
  int best = l.Start, bestDistance = INT_MAX;
  for (int r = l.FirstRun; r < l.EndRun; ++r) {
    const TRun &run = FRuns[static_cast<std::size_t>(r)];
    for (std::size_t i = 0; i < run.Edges.size(); ++i) {
      const int d = std::abs(run.Edges[i] - p.x());
      if (d < bestDistance) {
        bestDistance = d;
        best = run.Start + static_cast<int>(i);
      }
    }
  }
  return best;
}

std::vector<QRect> TTextMap::Rects(int from, int to) const {
  std::vector<QRect> rects;
  if (from > to)
    std::swap(from, to);
  if (from == to)
    return rects;
  const TRun *previous = nullptr;
  for (const TRun &run : FRuns) {
    if (run.End > from && run.Start < to && !run.Turned) {
      const int a = std::max(from, run.Start) - run.Start, b = std::min(to, run.End) - run.Start;
      rects.push_back(ToQRect(run.Edges[static_cast<std::size_t>(a)], run.Cell.Top,
                              run.Edges[static_cast<std::size_t>(b)], run.Cell.Bottom));
    }
    // The gap between two runs of a line, where the selection spans it.
    if (previous && previous->Line == run.Line && from <= previous->End && to >= run.Start && !previous->Turned &&
        !run.Turned) {
      const int left = std::max(previous->Edges.front(), previous->Edges.back());
      const int right = std::min(run.Edges.front(), run.Edges.back());
      const TLine &line = FLines[static_cast<std::size_t>(run.Line)];
      if (right > left)
        rects.push_back(ToQRect(left, line.Top, right, line.Bottom));
    }
    previous = &run;
  }
  return rects;
}

int TTextMap::CharacterAt(QPoint p) const {
  for (const TLine &line : FLines) {
    if (p.y() < line.Top || p.y() >= line.Bottom)
      continue;
    for (int r = line.FirstRun; r < line.EndRun; ++r) {
      const TRun &run = FRuns[static_cast<std::size_t>(r)];
      if (run.Turned || p.y() < run.Cell.Top || p.y() >= run.Cell.Bottom)
        continue;
      for (std::size_t i = 0; i + 1 < run.Edges.size(); ++i) {
        const int a = std::min(run.Edges[i], run.Edges[i + 1]), b = std::max(run.Edges[i], run.Edges[i + 1]);
        if (a <= p.x() && p.x() < b)
          return run.Start + static_cast<int>(i);
      }
    }
  }
  return -1;
}

QRect TTextMap::CharacterRect(int offset) const {
  // Runs follow one another in the text: the last that starts at or before offset.
  auto after =
      std::upper_bound(FRuns.begin(), FRuns.end(), offset, [](int o, const TRun &run) { return o < run.Start; });
  if (after == FRuns.begin())
    return {};
  const TRun &run = *(after - 1);
  if (offset >= run.End || run.Turned)
    return {};
  const std::size_t i = static_cast<std::size_t>(offset - run.Start);
  return ToQRect(run.Edges[i], run.Cell.Top, run.Edges[i + 1], run.Cell.Bottom);
}

QRect TTextMap::CaretRect(int offset) const {
  if (FRuns.empty())
    return {};
  auto after =
      std::upper_bound(FRuns.begin(), FRuns.end(), offset, [](int o, const TRun &run) { return o < run.Start; });
  const TRun &run = after == FRuns.begin() ? FRuns.front() : *(after - 1);
  const int i = std::clamp(offset - run.Start, 0, run.End - run.Start);
  const int x = run.Edges[static_cast<std::size_t>(i)];
  return QRect(x, run.Cell.Top, 1, run.Cell.Bottom - run.Cell.Top);
}

int TTextMap::LineOf(int offset) const {
  for (std::size_t i = 0; i < FLines.size(); ++i)
    if (offset < FLines[i].End || i + 1 == FLines.size() || offset < FLines[i + 1].Start)
      return static_cast<int>(i);
  return 0;
}

std::pair<int, int> TTextMap::LineRange(int line) const {
  if (line < 0 || line >= static_cast<int>(FLines.size()))
    return {0, static_cast<int>(FText.size())};
  // A line runs to the next one's start (its blank or line break with it).
  const int start = line == 0 ? 0 : FLines[static_cast<std::size_t>(line)].Start;
  const int end = line + 1 == static_cast<int>(FLines.size()) ? static_cast<int>(FText.size())
                                                              : FLines[static_cast<std::size_t>(line) + 1].Start;
  return {start, end};
}

std::string_view TTextMap::RunText(const TRun &run) const { return FLayout->Drawn.TextOf(FLayout->Drawn.Ops[run.Op]); }

const TFont &TTextMap::RunFont(const TRun &run) const { return FLayout->Drawn.FontOf(FLayout->Drawn.Ops[run.Op]); }

TTextMap MapLabelText(TVesket &label) {
  return TTextMap(std::make_shared<const TLabelLayout>(LayOutLabel(label)), label.Canvas().Device());
}

} // namespace vesket
