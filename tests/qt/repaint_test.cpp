// What the window shows is, after every event, what a full repaint of it
// draws: the families of markup and events where a repaint of part of the
// label once left pixels behind, and random markup and events (the driver the
// repaint fuzz target runs, fuzz/repaint_driver.h) for a bounded number of
// rounds, with the inputs the fuzzer found kept in fuzz/regressions/repaint.

#include "fuzz/repaint_driver.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>

#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace vesket;

namespace {

struct RepaintCase {
  const char *Name;
  const char *Markup;
  int Width;
  bool Hover;
  TColor HoverColor, HoverFontColor;
  int ShadowOffset;
  // Steps: "move N" onto the last segment of the link N (from 0), "move off"
  // onto a point of no anchor, "leave", "tab", "press N" / "release N" with
  // the right button on link N, "left off" a left click off the anchors,
  // "tick" a blink tick, "update X Y W H" a repaint of that region.
  std::vector<std::string> Steps;
};

class RepaintTest : public ::testing::TestWithParam<RepaintCase> {};

// A point on the last segment of link n.
QPoint OnLink(VesketWidget &label, int n) {
  const auto &links = label.anchors();
  if (n >= static_cast<int>(links.size()) || links[static_cast<std::size_t>(n)].Segments.empty()) {
    ADD_FAILURE() << "no link " << n;
    return {};
  }
  const TRect &s = links[static_cast<std::size_t>(n)].Segments.back();
  return {(s.Left + s.Right) / 2, s.Bottom - 3};
}

QPoint OffAnchors(VesketWidget &label) {
  for (int y = label.height() - 1; y >= 0; y -= 3)
    for (int x = label.width() - 1; x >= 0; x -= 7)
      if (label.anchorAt({x, y}) < 0)
        return {x, y};
  ADD_FAILURE() << "no point off the anchors";
  return {};
}

TEST_P(RepaintTest, TheWindowShowsAFullRepaint) {
  const RepaintCase &c = GetParam();
  QWidget window;
  window.setGeometry(40, 40, c.Width + 40, 260);
  auto *label = new VesketWidget(&window);
  label->setGeometry(10, 10, c.Width, 240);
  QFont font("Tahoma");
  font.setPixelSize(16);
  label->setFont(font);
  label->setText(QString::fromUtf8(c.Markup));
  label->Vesket().SetHover(c.Hover);
  label->Vesket().SetHoverColor(c.HoverColor);
  label->Vesket().SetHoverFontColor(c.HoverFontColor);
  label->Vesket().SetShadowOffset(c.ShadowOffset);
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  auto settle = [&] {
    for (int i = 0; i < 6; ++i) {
      if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
      QApplication::processEvents();
    }
  };
  auto differences = [&] {
    const QImage shown = window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage drawn = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (shown.size() != drawn.size())
      return -1;
    int differ = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x)
        differ += shown.pixel(x, y) != drawn.pixel(x, y);
    if (differ) {
      shown.save(QDir::temp().filePath(QString("repaint-%1-shown.png").arg(c.Name)));
      drawn.save(QDir::temp().filePath(QString("repaint-%1-full.png").arg(c.Name)));
    }
    return differ;
  };
  settle();
  ASSERT_EQ(differences(), 0) << "before any event";
  for (const std::string &step : c.Steps) {
    SCOPED_TRACE(step);
    int n = 0;
    if (std::sscanf(step.c_str(), "move %d", &n) == 1) {
      QTest::mouseMove(label, OnLink(*label, n));
    } else if (step == "move off") {
      QTest::mouseMove(label, OffAnchors(*label));
    } else if (step == "leave") {
      QTest::mouseMove(&window, QPoint(2, 2));
    } else if (step == "tab") {
      QTest::keyClick(&window, Qt::Key_Tab);
    } else if (std::sscanf(step.c_str(), "press %d", &n) == 1) {
      QTest::mousePress(label, Qt::RightButton, {}, OnLink(*label, n));
    } else if (std::sscanf(step.c_str(), "release %d", &n) == 1) {
      QTest::mouseRelease(label, Qt::RightButton, {}, OnLink(*label, n));
    } else if (step == "left off") {
      QTest::mouseClick(label, Qt::LeftButton, {}, OffAnchors(*label));
    } else if (step == "tick") {
      for (QTimer *timer : label->findChildren<QTimer *>())
        if (timer->isActive()) {
          QTimerEvent tick(timer->timerId());
          QCoreApplication::sendEvent(timer, &tick);
        }
    } else {
      int x = 0, y = 0, w = 0, h = 0;
      ASSERT_EQ(std::sscanf(step.c_str(), "update %d %d %d %d", &x, &y, &w, &h), 4) << step;
      label->update(x, y, w, h);
    }
    settle();
    EXPECT_EQ(differences(), 0);
  }
}

// "a" with twenty marks below, then a Devanagari letter: the marks reach far
// below the line.
#define PILED                                                                                                          \
  "a\xCC\x96\xCC\x96\xCC\x96\xCC\x96\xCC\x96\xCC\x96\xCC\x96\xCC\x96\xCC\x96\xCC\x96"                                  \
  "\xCC\x96\xCC\x96\xCC\x96\xCC\x96\xCC\x96\xCC\x96\xCC\x96\xCC\x96\xCC\x96\xCC\x96\xE0\xA4\x95"
// "e" with twelve marks above, then a Devanagari letter: they reach far up.
#define ABOVE                                                                                                          \
  "e\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xE0\xA4\x95"

const RepaintCase Cases[] = {
    {"MarksBelowARegionRepaint",
     "one " PILED " two<BR>three<BR>four<BR>five",
     200,
     true,
     clNone,
     clNone,
     2,
     {"update 0 40 200 40", "update 0 70 200 80"}},
    {"MarksReachIntoAHoveredLink",
     "<A href=\"x\">link one</A><BR>two<BR>" ABOVE,
     200,
     true,
     clYellow,
     clRed,
     2,
     {"move 0", "leave"}},
    {"BlinkingMarksAbove",
     "one<BR><BR><BR><BR>two <BLINK>" ABOVE "</BLINK> three",
     200,
     false,
     clNone,
     clNone,
     2,
     {"tick", "tick", "tick"}},
    // Qt draws the underline of a fallback face (Devanagari here) where
    // that face puts it, below the font's cell.
    {"BlinkingUnderlineOfAFallbackFace",
     "one<BR><U><BLINK>\u0915\u094D\u0937</BLINK></U> two",
     200,
     false,
     clNone,
     clNone,
     2,
     {"tick", "tick", "tick"}},
    {"ALinkBrokenOverLines",
     "<A href=\"x\">one two three four five six seven</A>",
     150,
     true,
     clYellow,
     clRed,
     2,
     {"move 0", "move off", "move 0", "leave"}},
    {"AccentsAboveTheLink", "one<BR><A href=\"x\">\xE1\xBA\xAA</A>", 200, true, clNone, clRed, 2, {"move 0", "leave"}},
    {"TheShadowOfTheHoverUnderline",
     "<SHAD><A href=\"x\">link</A></SHAD>",
     200,
     true,
     clNone,
     clNone,
     4,
     {"move 0", "leave"}},
    {"AnUnderlineTheHoverEnds",
     "<U>one <A href=\"x\">link</A> two three</U>",
     200,
     true,
     clNone,
     clNone,
     2,
     {"move 0", "leave"}},
    {"APageColourSetInsideALink",
     "one<BR><A href=\"x\">go<BODY bgcolor=\"none\"></A> two",
     200,
     true,
     clYellow,
     clNone,
     2,
     {"move 0", "leave"}},
    {"IndentedLinks", "<IND x=\"147\"><A href=\"x\">link</A>", 260, true, clYellow, clRed, 2, {"move 0", "leave"}},
    {"ABigLink", "<FONT size=\"36\"><A href=\"x\">Big</A></FONT>", 260, true, clYellow, clRed, 2, {"move 0", "leave"}},
    {"RotatedTextInALink",
     "<A href=\"x\">go <R a=\"90\">up</R> on</A><BR>next",
     260,
     true,
     clYellow,
     clRed,
     2,
     {"move 0", "leave"}},
    {"HoveredWithoutAHit",
     "<A>plain</A> <A href=\"x\">link</A>",
     260,
     true,
     clYellow,
     clRed,
     2,
     {"move 0", "move off", "update 0 0 3 3"}},
    {"TabThenTheMouse",
     "<A href=\"x\">first</A> and <A href=\"y\">second</A>",
     260,
     true,
     clNone,
     clRed,
     2,
     {"tab", "move 0", "tab", "leave"}},
    {"TheMouseThenTabThenLeaving",
     "<A href=\"x\">first</A> and <A href=\"y\">second</A>",
     260,
     true,
     clYellow,
     clRed,
     2,
     {"move 0", "tab", "leave"}},
    {"ARightClickThenALeftPressElsewhere",
     "<A href=\"x\">first</A> and <A href=\"y\">second</A>",
     260,
     true,
     clNone,
     clNone,
     2,
     {"press 0", "release 0", "left off"}},
};

INSTANTIATE_TEST_SUITE_P(Families, RepaintTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<RepaintCase> &info) { return info.param.Name; });

// Random markup and events: a bounded number of rounds of what the repaint
// fuzz target runs, and the inputs it found.
TEST(RepaintRandom, IncrementalRepaintsMatchFullRepaints) {
  std::mt19937 random(1217);
  std::vector<std::vector<std::uint8_t>> inputs;
  // 40 rounds in the suite; VESKET_REPAINT_ROUNDS asks for more by hand.
  const int rounds =
      qEnvironmentVariableIsSet("VESKET_REPAINT_ROUNDS") ? qEnvironmentVariableIntValue("VESKET_REPAINT_ROUNDS") : 40;
  for (int round = 0; round < rounds; ++round) {
    std::vector<std::uint8_t> bytes(200);
    for (auto &b : bytes)
      b = static_cast<std::uint8_t>(random());
    inputs.push_back(std::move(bytes));
  }
  const QDir kept(VESKET_FUZZ_REGRESSIONS "/repaint");
  for (const QString &name : kept.entryList(QDir::Files)) {
    QFile file(kept.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    inputs.emplace_back(bytes.begin(), bytes.end());
  }
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    QImage shown, full;
    const std::optional<std::string> fault = repaint::Run(inputs[i].data(), inputs[i].size(), 24, &shown, &full);
    EXPECT_FALSE(fault) << "input " << i << ": " << *fault;
    if (fault) {
      shown.save(QDir::temp().filePath(QString("repaint-random-%1-shown.png").arg(i)));
      full.save(QDir::temp().filePath(QString("repaint-random-%1-full.png").arg(i)));
      QFile input(QDir::temp().filePath(QString("repaint-random-%1.input").arg(i)));
      if (input.open(QIODevice::WriteOnly))
        input.write(reinterpret_cast<const char *>(inputs[i].data()), static_cast<qsizetype>(inputs[i].size()));
    }
  }
}

} // namespace
