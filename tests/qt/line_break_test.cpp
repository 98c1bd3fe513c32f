// Lines without blanks on the Qt device: Chinese, Japanese and Thai text wraps
// into as many lines as Qt's own QTextLayout makes of it in the same face and
// width, and text with blanks keeps breaking at its blanks.

#include "vesket/engine/engine.h"
#include "vesket/platform/canvas.h"
#include "vesket/platform/qt/qt_device.h"
#include "vesket/platform/trace.h"

#include <QGlyphRun>
#include <QImage>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vesket {
namespace {

constexpr const char *Face = "DejaVu Sans"; // other scripts come from fallback faces

struct TEngineLines {
  int Lines = 0;
  int Right = 0; // the right end of the rightmost run
  std::string Text;
};

TEngineLines EngineLines(const std::string &markup, int width) {
  QImage image(width + 40, 400, QImage::Format_RGB32);
  TEngineLines out;
  TQtDevice device(image);
  TTraceDevice traced(device);
  TCanvas canvas(traced);
  canvas.Font().SetName(Face);
  canvas.Font().SetSize(12);
  Render(canvas, markup, Rect(0, 0, width, 400));
  std::set<int> tops;
  for (const TTraceOp *op : traced.Trace.Texts()) {
    tops.insert(op->R.Top);
    if (op->Str.find_first_not_of(' ') != std::string::npos)
      out.Right = std::max(out.Right, op->R.Right);
    out.Text += op->Str;
  }
  out.Lines = static_cast<int>(tops.size());
  return out;
}

// The font the engine draws with, as Qt shapes it by default.
QFont EngineFont() {
  QImage image(8, 8, QImage::Format_RGB32);
  TQtDevice device(image);
  TFont font;
  font.SetName(Face);
  font.SetSize(12);
  QFont f = device.QtFont(font);
  f.setStyleStrategy(QFont::PreferDefault);
  return f;
}

// The lines QTextLayout makes of text in width, and whether every character
// found a face (no glyph 0).
int QtLines(const QString &text, int width, bool &covered) {
  QTextLayout layout(text, EngineFont());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  int lines = 0;
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid())
      break;
    line.setLineWidth(width);
    ++lines;
  }
  layout.endLayout();
  covered = true;
  for (const QGlyphRun &run : layout.glyphRuns())
    for (const quint32 index : run.glyphIndexes())
      covered &= index != 0;
  return lines;
}

struct TCase {
  const char *Name;
  const char *Text;
  const char *Package; // the face that draws it, for the skip message
  int Width;
};

class LineBreakQtTest : public ::testing::TestWithParam<TCase> {};

TEST_P(LineBreakQtTest, TextWithoutBlanksWrapsAsQtWrapsIt) {
  const TCase &c = GetParam();
  bool covered = false;
  // The markup's lines start a pixel right of the label's left edge.
  const int qt = QtLines(QString::fromUtf8(c.Text), c.Width - 1, covered);
  if (!covered)
    GTEST_SKIP() << "no face for " << c.Name << " is installed (" << c.Package << ")";
  const TEngineLines engine = EngineLines(c.Text, c.Width);
  EXPECT_GT(qt, 1) << c.Name << ": the case does not wrap";
  EXPECT_EQ(engine.Lines, qt) << c.Name;
  EXPECT_LE(engine.Right, c.Width) << c.Name << ": a line runs past the label";
  EXPECT_EQ(engine.Text, c.Text) << c.Name << ": every character is drawn once";
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, LineBreakQtTest,
    ::testing::Values(TCase{"Chinese", "我们今天去公园散步，然后去图书馆看书。", "fonts-wqy-microhei", 80},
                      TCase{"Japanese", "日本語のテキストは単語の間に空白を入れません。", "fonts-wqy-microhei", 80},
                      TCase{"Thai", "ภาษาไทยไม่มีการเว้นวรรคระหว่างคำในประโยคเดียวกัน", "fonts-tlwg-loma-otf", 80},
                      TCase{"ChineseWide", "我们今天去公园散步，然后去图书馆看书。", "fonts-wqy-microhei", 150}),
    [](const ::testing::TestParamInfo<TCase> &info) { return std::string(info.param.Name); });

} // namespace
} // namespace vesket
