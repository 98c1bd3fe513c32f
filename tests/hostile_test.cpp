// Hostile markup: huge, deep, malformed and extreme values. Each case must lay
// out and return with the canvas put back; what matters is that nothing
// crashes, loops or grows without bound. Their speed is shown by
// bench/hostile_bench.cpp, not here.

#include "engine_fixture.h"
#include "fake_pictures.h"
#include "vesket/pictures/webpicture_cache.h"
#include "vesket/platform/application.h"

#include <climits>

using namespace vesket;
using namespace vesket::test;

namespace {

std::string Repeat(const std::string &piece, int times) {
  std::string out;
  out.reserve(piece.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i)
    out += piece;
  return out;
}

struct HostileCase {
  const char *Name;
  std::string Markup;
};

std::vector<HostileCase> HostileCases() {
  return {
      {"one megabyte without a blank", std::string(1 << 20, 'x')},
      {"one megabyte of blanks", std::string(1 << 20, ' ')},
      {"one megabyte of '<'", std::string(1 << 20, '<')},
      {"one megabyte of '>'", std::string(1 << 20, '>')},
      {"one megabyte of \"<#\"", Repeat("<#", 1 << 19)},
      {"hash groups dense", Repeat("<#<#>", 100000)},
      {"100000 tags", Repeat("<B>x</B>", 50000)},
      {"Arabic marks between tags", Repeat("<B>\xD9\x8E</B>", 50000) + "\xD8\xA8"},
      {"Arabic letters between tags", Repeat("\xD8\xA8<FONT color=\"clRed\">\xD8\xA8</FONT>", 30000)},
      {"Chinese without a blank", Repeat("\xE6\x97\xA5", 21000)},
      {"100000 unknown tags", Repeat("<Q>", 100000)},
      {"lists nested 10000 deep", Repeat("<UL><LI>a", 10000) + Repeat("</UL>", 10000)},
      {"list ends without lists", Repeat("</UL>", 10000)},
      {"anchors never closed", Repeat("<A href=\"x\">a ", 10000)},
      {"anchor ends without anchors", Repeat("</A>", 10000)},
      {"rotations never closed", Repeat("<R a=\"45\">a ", 5000)},
      {"rotation ends without rotations", Repeat("</R>", 5000)},
      {"NUL bytes", std::string(5000, '\0') + "<B>\0x\0</B>" + std::string(10, '\0')},
      {"invalid UTF-8", "\xC3\x28 \xA0\xA1 \xE2\x28\xA1 \xF0\x90\x28\xBC \xFF\xFE <B>\x80</B>"},
      {"FONT size 2000000000", "<FONT size=\"2000000000\">big</FONT> after"},
      {"FONT size -2147483648", "<FONT size=\"-2147483648\">big</FONT> after"},
      {"FONT size 2147483647", "<FONT size=\"2147483647\">big words here</FONT>"},
      {"FONT face huge", "<FONT face=\"" + std::string(100000, 'F') + "\">x</FONT>"},
      {"IND x at the limits", "a<IND x=\"2147483647\">b<IND x=\"-2147483648\">c<IND x=\"$7FFFFFFF\">d"},
      {"IMG width and height at the limits",
       "<IMG src=\"idx:0\" width=\"2147483647\" height=\"2147483647\"> <IMG src=\"idx:-2147483648\" "
       "width=\"-2147483648\" height=\"-2147483648\">"},
      {"R a at the limits", "<R a=\"-2147483648\">x</R><R a=\"2147483647\">y</R>"},
      {"P with every alignment", Repeat("<P align=\"right\">a<P align=\"center\">b</P>", 20000)},
      {"unterminated quotes", "<FONT color=\"clRed>a b c <A href=\"x>y"},
      {"entities only", Repeat("&amp;&lt;&gt;&quot;&", 20000)},
      {"CR and LF in words", "a\r\nb\rc\nd <B>e\r\n</B>"},
      {"tabs", Repeat("\t", 10000) + "x"},
      // Shapes that once took time or memory out of proportion to their length.
      // Groups that outnumber the ">" after them (as in "hash groups dense"):
      // each rewrite deletes a ">" further ahead of the scanner.
      {"hash groups ahead of their ends", Repeat("<#", 1 << 16) + std::string(1 << 17, '>')},
      // Fills over fills with nothing between: one fill is drawn on the Qt device.
      {"50000 page colours", Repeat("<BODY bgcolor=\"clYellow\">", 50000)},
      {"50000 paragraph colours", Repeat("<P bgcolor=\"clYellow\">", 50000)},
      // A word the Qt device measures in pieces and draws as far as it is seen.
      {"five megabytes without a blank", std::string(5 << 20, 'x')},
  };
}

} // namespace

class HostileTest : public EngineTest, public ::testing::WithParamInterface<int> {};

TEST_P(HostileTest, LaysOutAndPutsTheCanvasBack) {
  const HostileCase c = HostileCases()[static_cast<std::size_t>(GetParam())];
  SCOPED_TRACE(c.Name);
  Canvas.Brush().SetColor(clWhite);
  const TFont before = Canvas.Font();
  for (const bool sizeOnly : {false, true}) {
    for (const bool probe : {false, true}) {
      TRenderOptions o;
      o.SizeOnly = sizeOnly;
      o.ProbeOnly = probe;
      o.HitX = 5;
      o.HitY = 5;
      o.FocusedIndex = 0;
      const TRenderResult r = Run(c.Markup, Rect(0, 0, 300, sizeOnly ? 200 : 100000), o);
      EXPECT_GE(r.ExtentX, 0);
      EXPECT_GT(r.ExtentY, 0);
      EXPECT_LE(r.PlainText.size(), c.Markup.size() + 20000);
      EXPECT_TRUE(Canvas.Font().SameAs(before));
      EXPECT_EQ(Canvas.Brush().Color(), clWhite);
      EXPECT_EQ(Canvas.SelectedFont(), 0);
      EXPECT_EQ(Canvas.RotatedFontsAlive(), 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Markup, HostileTest, ::testing::Range(0, static_cast<int>(HostileCases().size())));

TEST_F(EngineTest, ExtremeBoundsLayOut) {
  const TRect bounds[] = {Rect(0, 0, 0, 0),
                          Rect(100, 100, 0, 0),
                          Rect(INT_MIN, INT_MIN, INT_MAX, INT_MAX),
                          Rect(INT_MAX, INT_MAX, INT_MIN, INT_MIN),
                          Rect(INT_MAX - 1, 0, INT_MAX, 10),
                          Rect(-5, -5, -1, -1)};
  for (const TRect &b : bounds) {
    const TRenderResult r = Run("<P align=\"center\">some words <B>here</B> and <P align=\"right\">there", b);
    EXPECT_GT(r.ExtentY, 0);
    EXPECT_EQ(r.PlainText, "some words here and there");
  }
}

// Hostile pictures: files too large to read, one file under many names, tiled
// backgrounds of huge areas, more pictures than the pixel budget holds. "$D"
// in the markup stands for a directory holding "huge.gif" (3 GB, sparse),
// "big.gif" (4096 x 4096), "dot.gif" (1 x 1) and "p0.gif" .. "p9.gif"
// (1024 x 1024, 4 MB of pixels each). Each case must draw the text around the
// pictures, decode no more than it says, report no more than one message,
// record no more than its operations and keep the cache within its budget.
namespace {

struct HostilePictureCase {
  const char *Name;
  std::string Markup;
  TRect Bounds;
  int MaxDecodes;
  std::size_t MaxOps;
  std::size_t Messages;                // reported through the program's exception handling
  std::uint64_t Budget = 256ull << 20; // the cache's pixel budget
  std::optional<TRect> Shows = {};     // what the device can show, when not everything
};

// The fixed device, showing only Area: a window smaller than the layout.
class TShowingDevice : public TFixedDevice {
public:
  std::optional<TRect> Area;
  bool MayShow(const TRect &r) override {
    return !Area || (r.Left < Area->Right && Area->Left < r.Right && r.Top < Area->Bottom && Area->Top < r.Bottom);
  }
};

std::string Spellings(const std::string &file, int count) {
  static const char *const schemes[] = {"file://", "FILE://", "File://", "fILE://"};
  static const char *const forms[] = {"$D/", "$D//", "$D/./", "/$D/", "$D/.//", "$D/../$L/", "//$D/", "$D/././"};
  std::string out;
  for (int i = 0; i < count; ++i)
    out += std::string("<IMG src=\"") + schemes[i % 4] + forms[(i / 4) % 8] + file + "\" width=\"4\" height=\"4\">";
  return out;
}

std::vector<HostilePictureCase> HostilePictureCases() {
  std::string ten;
  for (int i = 0; i < 10; ++i)
    ten += "<IMG src=\"file://$D/p" + std::to_string(i) + ".gif\" width=\"8\" height=\"8\">";
  std::string tenWhole;
  for (int i = 0; i < 10; ++i)
    tenWhole += "<IMG src=\"file://$D/p" + std::to_string(i) + ".gif\">";
  return {
      {"picture file of 3 GB", "a <IMG src=\"file://$D/huge.gif\">b", {0, 0, 300, 100}, 0, 4, 1},
      {"picture device without end", "a <IMG src=\"file:///dev/zero\">b", {0, 0, 300, 100}, 1, 4, 0},
      {"one huge file under two names",
       "a <IMG src=\"file://$D/huge.gif\"><IMG src=\"FILE://$D//huge.gif\">b",
       {0, 0, 300, 100},
       0,
       4,
       1},
      {"40 names of one 4096 x 4096 picture", "a " + Spellings("big.gif", 40) + "b", {0, 0, 300, 100}, 1, 60, 0},
      {"1 x 1 background on 20000 x 20000",
       "<BODY background=\"file://$D/dot.gif\">a b",
       {0, 0, 20000, 20000},
       1,
       6,
       0},
      {"twenty 1 x 1 backgrounds on 1000 x 1000",
       [] {
         std::string m;
         for (int i = 0; i < 20; ++i)
           m += "<BODY background=\"file://$D/dot.gif\">";
         return m + "a b";
       }(),
       {0, 0, 1000, 1000},
       1,
       62,
       0},
      {"ten 4 MB pictures in a budget of three", "a " + ten + "b", {0, 0, 300, 100}, 40, 20, 0, 12ull << 20},
      // Side by side on one line, 1024 px apart, in a window of 300 x 100:
      // each is decoded once to be sized, and only the first, which shows, may
      // be decoded again to be drawn once the budget dropped its pixels.
      {"ten 4 MB pictures of which one shows",
       "a " + tenWhole + "b",
       {0, 0, 300, 3000},
       11,
       20,
       0,
       12ull << 20,
       TRect{0, 0, 300, 100}},
  };
}

class HostilePictureTest : public ::testing::TestWithParam<int> {
protected:
  static void SetUpTestSuite() {
    Dir = std::make_unique<vesket::testing::TTempDir>();
    Dir->Sparse("huge.gif", 3ull << 30);
    Dir->Write("big.gif", vesket::testing::GifOfSize(4096, 4096));
    Dir->Write("dot.gif", vesket::testing::GifOfSize(1, 1));
    for (int i = 0; i < 10; ++i)
      Dir->Write("p" + std::to_string(i) + ".gif", vesket::testing::GifOfSize(1024, 1024));
  }
  static void TearDownTestSuite() { Dir.reset(); }
  static std::unique_ptr<vesket::testing::TTempDir> Dir;
};

std::unique_ptr<vesket::testing::TTempDir> HostilePictureTest::Dir;

std::string Expand(std::string markup, const std::string &dir) {
  const std::string leaf = std::filesystem::path(dir).filename().string();
  for (const auto &[key, value] : {std::pair<std::string, std::string>{"$D", dir}, {"$L", leaf}})
    for (std::size_t p = 0; (p = markup.find(key, p)) != std::string::npos; p += value.size())
      markup.replace(p, key.size(), value);
  return markup;
}

} // namespace

TEST_P(HostilePictureTest, DrawsTheTextAndStaysBounded) {
  const HostilePictureCase c = HostilePictureCases()[static_cast<std::size_t>(GetParam())];
  SCOPED_TRACE(c.Name);
  vesket::testing::TPictureServices services;
  std::vector<std::string> messages;
  const TExceptionEvent saved = Application().OnException;
  Application().OnException = [&](TObject *, const std::exception &e) { messages.push_back(e.what()); };
  TShowingDevice device;
  device.Area = c.Shows;
  TCanvas canvas(device);
  TWebPictureCache cache;
  cache.SetPixelBudget(c.Budget);
  TRenderOptions o;
  o.Pictures = &cache;
  const TRenderResult r = Render(canvas, Expand(c.Markup, Dir->Path()), c.Bounds, o);
  Application().OnException = saved;

  EXPECT_EQ(r.PlainText, "a b");
  std::string drawn;
  for (const TTraceOp *op : device.Trace.Texts())
    drawn += op->Str;
  EXPECT_EQ(drawn, "a b");
  EXPECT_LE(services.Decoder->Calls, c.MaxDecodes);
  EXPECT_LE(device.Trace.Ops().size(), c.MaxOps);
  EXPECT_EQ(messages.size(), c.Messages);
  for (const std::string &m : messages)
    EXPECT_EQ(m.rfind("Picture file too large: ", 0), 0u) << m;
  EXPECT_LE(cache.PixelBytes(), c.Budget);
}

INSTANTIATE_TEST_SUITE_P(Pictures, HostilePictureTest,
                         ::testing::Range(0, static_cast<int>(HostilePictureCases().size())));
