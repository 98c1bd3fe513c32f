// Inline images on the fixed-metrics device. The canvas font is the default
// (11 pixels): a line of text is 13 high and every character advances 6
// pixels. Lines start at Bounds.Left + 1.

#include "fake_pictures.h"
#include "vesket/engine/engine.h"
#include "vesket/engine/images.h"
#include "vesket/pictures/webpicture_cache.h"
#include "vesket/platform/imagelist.h"
#include "vesket/platform/picturestore.h"
#include "vesket/platform/systemicons.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vesket {
namespace {

using testing::DataPath;
using testing::GifOfSize;
using testing::ImageOps;
using testing::ReadFileBytes;
using testing::TPictureServices;
using testing::TPixelDevice;

struct TPlaced {
  std::string Source;
  TRect R;
  friend bool operator==(const TPlaced &, const TPlaced &) = default;
};

void PrintTo(const TPlaced &p, std::ostream *os) {
  *os << p.Source << "@(" << p.R.Left << "," << p.R.Top << "," << p.R.Right << "," << p.R.Bottom << ")";
}

// A system-icon service with 4 icons per list that remembers what it was asked.
class TFakeIcons : public TSystemIcons {
public:
  std::vector<std::string> PathCalls, TypeCalls;
  TImageList Small{16, 16}, Large{32, 32};
  TFakeIcons() {
    TPixmap small(16, 16, 0xFF0000FFu), large(32, 32, 0xFF0000FFu);
    small.At(0, 0) = 0; // a transparent corner
    for (int i = 0; i < 4; ++i) {
      Small.Add(small);
      Large.Add(large);
    }
  }
  int IconOfPath(const std::string &path) override {
    PathCalls.push_back(path);
    return 2;
  }
  int IconOfType(const std::string &name) override {
    TypeCalls.push_back(name);
    return 1;
  }
  TImageList &ImageList(bool large) override { return large ? Large : Small; }
};

class ImagesTest : public ::testing::Test {
protected:
  TPictureServices Services;
  TPixelDevice Device;
  TCanvas Canvas{Device};
  TWebPictureCache Cache;
  TImageList List{16, 16};

  ImagesTest() {
    for (int i = 0; i < 5; ++i)
      List.Add(TPixmap(16, 16, 0xFF00FF00u));
    Services.Resources->Add("PIC", ReadFileBytes(DataPath("pattern.bmp"))); // 16 x 16
    Services.Resources->Add("BAD", {'j', 'u', 'n', 'k'});
  }

  TRenderResult Draw(const std::string &markup, TRect bounds = {0, 0, 200, 100}, TRenderOptions options = {},
                     bool withList = true) {
    Device.Trace.Clear();
    Device.Drawn.clear();
    options.Images = withList ? &List : nullptr;
    options.Pictures = &Cache;
    return Render(Canvas, markup, bounds, options);
  }

  std::vector<TPlaced> Placed() const {
    std::vector<TPlaced> out;
    for (const TTraceOp &op : ImageOps(Device.Trace))
      out.push_back({op.Str, op.R});
    return out;
  }

  // The cell of the first text op showing text.
  TRect TextCell(const std::string &text) const {
    for (const TTraceOp *op : Device.Trace.Texts())
      if (op->Str == text)
        return op->R;
    ADD_FAILURE() << "no text " << text;
    return {};
  }
};

TEST_F(ImagesTest, SourcesTakeTheirRoomAndDrawWhereThePenStands) {
  struct Case {
    const char *Markup;
    bool WithList;
    int ExtentX, ExtentY;
    std::vector<TPlaced> Images;
  };
  const std::vector<Case> cases = {
      {R"(<IMG src="idx:1">)", true, 16, 16, {{"idx:1", {1, 0, 17, 16}}}},
      {R"(<IMG src="IDX:2">)", true, 16, 16, {{"idx:2", {1, 0, 17, 16}}}},
      {R"(<IMG src="idx:1">)", false, 0, 13, {}},  // no image list: no room
      {R"(<IMG src="idx:5">)", true, 0, 13, {}},   // the count or more: no room
      {R"(<IMG src="idx:-1">)", true, 16, 16, {}}, // negative: room, nothing drawn
      // The marker is cut with the 4 characters before it, whatever they are:
      // "abidx:1" leaves "x:1", which reads as 0.
      {R"(<IMG src="abidx:1">)", true, 16, 16, {{"idx:0", {1, 0, 17, 16}}}},
      {R"(ab<IMG src="idx:0">cd)", true, 40, 16, {{"idx:0", {13, 0, 29, 16}}}},
      // Two in a row: the second starts at the first's right edge.
      {R"(<IMG src="idx:0"><IMG src="res://PIC">)",
       true,
       32,
       16,
       {{"idx:0", {1, 0, 17, 16}}, {"res://PIC", {17, 0, 33, 16}}}},
      {R"(<IMG src="res://PIC" width="32" height="20">)", true, 32, 20, {{"res://PIC", {1, 0, 33, 20}}}},
      {R"(<IMG src="res://PIC" width="32">)", true, 16, 16, {{"res://PIC", {1, 0, 17, 16}}}},
      {R"(<IMG src="res://PIC" width="32" height="0">)", true, 16, 16, {{"res://PIC", {1, 0, 17, 16}}}},
      // Upper-case attribute names are not seen: the picture keeps its size.
      {R"(<IMG src="res://PIC" WIDTH="32" HEIGHT="20">)", true, 16, 16, {{"res://PIC", {1, 0, 17, 16}}}},
      {R"(<IMG src="res://NOSUCH" width="32" height="20">)", true, 0, 13, {}},
      {R"(<IMG src="http://example.invalid/a.gif">)", true, 0, 13, {}},
      {R"(<IMG src="picture.gif">)", true, 0, 13, {}},
  };
  for (const Case &c : cases) {
    const TRenderResult r = Draw(c.Markup, {0, 0, 200, 100}, {}, c.WithList);
    EXPECT_EQ(r.ExtentX, c.ExtentX) << c.Markup;
    EXPECT_EQ(r.ExtentY, c.ExtentY) << c.Markup;
    EXPECT_EQ(Placed(), c.Images) << c.Markup;
  }
}

namespace {
// A picture store of "mem:" sources over in-memory bytes, counting its reads.
class TMemoryStore : public TPictureStore {
public:
  std::map<std::string, std::vector<std::uint8_t>, std::less<>> Pictures;
  int Reads = 0;
  bool Claims(std::string_view source) override { return source.starts_with("mem:"); }
  std::optional<std::vector<std::uint8_t>> Read(std::string_view source) override {
    ++Reads;
    const auto it = Pictures.find(source);
    return it == Pictures.end() ? std::nullopt : std::optional(it->second);
  }
};
} // namespace

// Sources a picture store claims are pictures of the cache, loaded once and
// as files are: what the store lacks or cannot be decoded takes no room and
// raises nothing. Without the store they are no picture at all.
TEST_F(ImagesTest, PictureStoreSourcesLoadThroughTheCacheAsFilesDo) {
  const char *markup = R"(<IMG src="mem:pic"><IMG src="mem:none"><IMG src="mem:bad"><IMG src="mem:pic">)";
  EXPECT_FALSE(IsWebPictureSource("mem:pic"));
  EXPECT_EQ(Draw(markup).ExtentX, 0);
  EXPECT_EQ(Cache.Count(), 0);

  auto store = std::make_shared<TMemoryStore>();
  store->Pictures["mem:pic"] = ReadFileBytes(DataPath("pattern.bmp"));
  store->Pictures["mem:bad"] = {'F', 'A', 'I', 'L'};
  const std::shared_ptr<TPictureStore> previous = InstallPictureStore(store);
  EXPECT_TRUE(IsWebPictureSource("mem:pic"));
  EXPECT_TRUE(IsWebPictureSource("x://y"));
  EXPECT_FALSE(IsWebPictureSource("picture.gif"));
  TRenderResult r{};
  EXPECT_NO_THROW(r = Draw(markup));
  EXPECT_EQ(r.ExtentX, 32);
  EXPECT_EQ(Placed(), (std::vector<TPlaced>{{"mem:pic", {1, 0, 17, 16}}, {"mem:pic", {17, 0, 33, 16}}}));
  EXPECT_EQ(Cache.Count(), 3);
  EXPECT_EQ(store->Reads, 3); // one read per source, whatever the passes and repeats
  EXPECT_EQ(Cache.FindPicture("mem:pic")->Data.Bytes(), store->Pictures["mem:pic"]);
  EXPECT_TRUE(Cache.FindPicture("mem:none")->GetEmpty());
  EXPECT_TRUE(Cache.FindPicture("mem:bad")->GetEmpty());
  InstallPictureStore(previous);
}

// Room is 40 (Bounds 41 wide). An image wider than the room is placed where
// the pen stands; one that would overflow a partly filled line but fits an
// empty one starts the next line, the text before it staying; an image that
// ends exactly at the room's end fits (images need not stay strictly inside,
// unlike words).
TEST_F(ImagesTest, FitTable) {
  struct Case {
    const char *Markup;
    int ExtentX, ExtentY;
    std::vector<TPlaced> Images;
    const char *Text;
    TRect Cell;
  };
  const std::vector<Case> cases = {
      {R"(abcd <IMG src="idx:0">)", 24, 29, {{"idx:0", {1, 13, 17, 29}}}, "abcd ", {1, 0, 31, 13}},
      {R"(abc <IMG src="idx:0">)", 34, 16, {{"idx:0", {25, 0, 41, 16}}}, "abc ", {1, 3, 25, 16}},
      {R"(ab <IMG src="res://PIC" width="50" height="20">)",
       62,
       20,
       {{"res://PIC", {19, 0, 69, 20}}},
       "ab ",
       {1, 7, 19, 20}},
      {R"(<IMG src="res://PIC" width="50" height="20">ab)",
       50,
       33,
       {{"res://PIC", {1, 0, 51, 20}}},
       "ab",
       {1, 20, 13, 33}},
  };
  for (const Case &c : cases) {
    const TRenderResult r = Draw(c.Markup, {0, 0, 41, 100});
    EXPECT_EQ(r.ExtentX, c.ExtentX) << c.Markup;
    EXPECT_EQ(r.ExtentY, c.ExtentY) << c.Markup;
    EXPECT_EQ(Placed(), c.Images) << c.Markup;
    EXPECT_EQ(TextCell(c.Text), c.Cell) << c.Markup;
  }
}

// The measuring pass alone decides where a line ends. On a right-aligned line
// the drawing pass runs in a rectangle only as wide as the measured line
// (here 28: "ab " and the image, less the trailing blank), where the image
// would not fit after "ab "; it must still be replayed with the rest of the
// line, or the anchor's end would be lost: no anchor number for a probe over
// "ab", and the next line's "cd" taken for anchor text.
TEST_F(ImagesTest, DrawingPassNeverDefersAnImage) {
  const std::string markup = R"(<P align="right"><A href="x">ab <IMG src="idx:0"></A><BR>cd)";
  struct Case {
    int HitX, HitY;
    bool Result;
    int HitIndex;
  };
  // DrawRect.Left is 73 on the first line: "ab " spans 73 .. 91, the image
  // 91 .. 107; "cd" ends the second line at 101.
  for (const Case &c : {Case{79, 8, true, 1}, Case{95, 8, true, -1}, Case{95, 25, false, -1}}) {
    TRenderOptions probe;
    probe.ProbeOnly = true;
    probe.HitX = c.HitX;
    probe.HitY = c.HitY;
    const TRenderResult r = Draw(markup, {0, 0, 101, 50}, probe);
    EXPECT_EQ(r.Result, c.Result) << c.HitX << "," << c.HitY;
    EXPECT_EQ(r.HitIndex, c.HitIndex) << c.HitX << "," << c.HitY;
    EXPECT_EQ(r.ExtentY, 16 + 13);
  }
  Draw(markup, {0, 0, 101, 50});
  EXPECT_EQ(Placed(), (std::vector<TPlaced>{{"idx:0", {91, 0, 107, 16}}}));
}

// An image 40 high, text 16 high ("gh" in a 13-pixel font): top alignment
// lifts the text by 24, so its top is level with the band's; middle by 12.
// The lift the measuring pass found raises the words before the image too.
TEST_F(ImagesTest, AlignmentLifts) {
  TImageList tall(40, 40);
  tall.Add(TPixmap(40, 40, 0xFFFFFFFFu));
  Canvas.Font().SetHeight(-13);
  ASSERT_EQ(Canvas.TextHeight("gh"), 16);
  struct Case {
    const char *Markup;
    int TextTop;
  };
  for (const Case &c :
       {Case{R"(<IMG src="idx:0" align="top">gh)", 0}, Case{R"(<IMG src="idx:0" align="middle">gh)", 12},
        Case{R"(gh<IMG src="idx:0" ALIGN="Middle">)", 12}, Case{R"(<IMG src="idx:0">gh)", 24},
        Case{R"(<IMG src="idx:0" align="bottom">gh)", 24},
        // The test searches the whole attribute text for a quote
        // followed by top: a value beginning with top counts.
        Case{R"(<IMG align="bottom" src="idx:0" alt="topmost">gh)", 0}}) {
    Device.Trace.Clear();
    TRenderOptions o;
    o.Images = &tall;
    o.Pictures = &Cache;
    const TRenderResult r = Render(Canvas, c.Markup, {0, 0, 200, 100}, o);
    EXPECT_EQ(r.ExtentY, 40) << c.Markup;
    EXPECT_EQ(TextCell("gh").Top, c.TextTop) << c.Markup;
  }
}

TEST_F(ImagesTest, ImageHitsInsideAnchorsOnly) {
  struct Case {
    const char *Markup;
    int HitX, HitY;
    bool Result;
  };
  for (const Case &c : {Case{R"(<A href="link"><IMG src="idx:0"></A>)", 8, 8, true},
                        Case{R"(<A href="link"><IMG src="idx:0"></A>)", 1, 8, false},  // on the left edge
                        Case{R"(<A href="link"><IMG src="idx:0"></A>)", 17, 8, false}, // on the right edge
                        Case{R"(<A href="link"><IMG src="idx:0"></A>)", 8, 2, false},  // above the text band
                        Case{R"(<IMG src="idx:0">)", 8, 8, false}}) {
    TRenderOptions o;
    o.ProbeOnly = true;
    o.HitX = c.HitX;
    o.HitY = c.HitY;
    o.HitHref = "before";
    const TRenderResult r = Draw(c.Markup, {0, 0, 200, 100}, o);
    EXPECT_EQ(r.Result, c.Result) << c.Markup << " at " << c.HitX << "," << c.HitY;
    if (c.Result) {
      EXPECT_EQ(r.HitHref, "link");
    }
    EXPECT_EQ(r.HitIndex, -1); // an image alone reports no anchor number
    EXPECT_TRUE(Placed().empty());
  }
}

// Scaled images are drawn into the rectangle the line advances by, rounded to
// the nearest, ties to even (4.5 -> 4, 7.5 -> 8).
TEST_F(ImagesTest, ScaledImagesAreDrawnScaled) {
  struct Case {
    const char *Markup;
    double Scale;
    int ExtentX, ExtentY;
    TRect R;
  };
  for (const Case &c : {Case{R"(<IMG src="idx:0">)", 2.0, 32, 32, {1, 0, 33, 32}},
                        Case{R"(<IMG src="res://PIC" width="5" height="3">)", 1.5, 8, 13, {1, 0, 9, 4}},
                        Case{R"(<IMG src="res://PIC">)", 0.5, 8, 13, {1, 0, 9, 8}}}) {
    TRenderOptions o;
    o.ScaleImages = true;
    o.ImageScale = c.Scale;
    const TRenderResult r = Draw(c.Markup, {0, 0, 200, 100}, o);
    EXPECT_EQ(r.ExtentX, c.ExtentX) << c.Markup;
    EXPECT_EQ(r.ExtentY, c.ExtentY) << c.Markup;
    const auto placed = Placed();
    ASSERT_EQ(placed.size(), 1u) << c.Markup;
    EXPECT_EQ(placed[0].R, c.R) << c.Markup;
  }
  EXPECT_EQ(ScaleImageSize(3, 1.5), 4);
  EXPECT_EQ(ScaleImageSize(5, 1.5), 8);
  EXPECT_EQ(ScaleImageSize(1 << 30, 1e10), 2147483647);
  EXPECT_EQ(ScaleImageSize(16, std::nan("")), 0);
}

class SystemIconsTest : public ImagesTest {
protected:
  std::shared_ptr<TFakeIcons> Icons = std::make_shared<TFakeIcons>();
  std::shared_ptr<TSystemIcons> Previous = InstallSystemIcons(Icons);
  ~SystemIconsTest() override { InstallSystemIcons(Previous); }
};

TEST_F(SystemIconsTest, NamesNumbersAndSizes) {
  const std::string folder = VESKET_TEST_DATA;
  const std::string file = DataPath("pattern.bmp");
  struct Case {
    std::string Markup;
    int ExtentX;
    std::vector<TPlaced> Images;
    std::vector<std::string> PathCalls, TypeCalls;
  };
  const std::vector<Case> cases = {
      {"<IMG src=\"ssys:" + folder + "\">", 16, {{"small icon 2", {1, 0, 17, 16}}}, {folder, folder}, {}},
      {"<IMG src=\"ssys:" + file + "\">", 16, {{"small icon 2", {1, 0, 17, 16}}}, {file, file}, {}},
      {R"(<IMG src="ssys:/nonexistent/report.txt">)",
       16,
       {{"small icon 1", {1, 0, 17, 16}}},
       {},
       {"/nonexistent/report.txt", "/nonexistent/report.txt"}},
      {R"(<IMG src="lsys:3">)", 32, {{"large icon 3", {1, 0, 33, 32}}}, {}, {}},
      {R"(<IMG src="ssys:">)", 16, {{"small icon 0", {1, 0, 17, 16}}}, {}, {}},
      // A number the list does not hold keeps the size and draws nothing.
      {R"(<IMG src="lsys:99">)", 32, {}, {}, {}},
  };
  for (const Case &c : cases) {
    Icons->PathCalls.clear();
    Icons->TypeCalls.clear();
    const TRenderResult r = Draw(c.Markup);
    EXPECT_EQ(r.ExtentX, c.ExtentX) << c.Markup;
    EXPECT_EQ(Placed(), c.Images) << c.Markup;
    // Asked in both passes of the line.
    EXPECT_EQ(Icons->PathCalls, c.PathCalls) << c.Markup;
    EXPECT_EQ(Icons->TypeCalls, c.TypeCalls) << c.Markup;
  }
  EXPECT_TRUE(IsDirectoryPath(folder));
  EXPECT_FALSE(IsDirectoryPath(file));
  EXPECT_FALSE(IsDirectoryPath(""));
}

// Drawn scaled, an icon goes through a white bitmap: its transparent parts
// show the bitmap's white, not the canvas.
TEST_F(SystemIconsTest, ScaledIconsShowTheBitmapBackground) {
  TRenderOptions o;
  o.ScaleImages = true;
  o.ImageScale = 2.0;
  const TRenderResult r = Draw(R"(<IMG src="ssys:1">)", {0, 0, 200, 100}, o);
  EXPECT_EQ(r.ExtentX, 32);
  EXPECT_EQ(Placed(), (std::vector<TPlaced>{{"bitmap", {1, 0, 33, 32}}}));
  ASSERT_EQ(Device.Drawn.size(), 1u);
  EXPECT_EQ(Device.Drawn[0].At(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(Device.Drawn[0].At(1, 1), 0xFF0000FFu);

  Draw(R"(<IMG src="ssys:1">)"); // unscaled: drawn transparently
  ASSERT_EQ(Device.Drawn.size(), 1u);
  EXPECT_EQ(Device.Drawn[0].At(0, 0) >> 24, 0u);
}

// A picture that does not decode raises out of the engine once; afterwards
// the failed picture in the cache takes no room (or W x H) and draws nothing.
TEST_F(ImagesTest, DecodingFailureLeavesTheEngineOnce) {
  const std::string markup = R"(x <IMG src="res://BAD" width="5" height="6"> y)";
  try {
    Draw(markup);
    ADD_FAILURE() << "no exception";
  } catch (const Exception &e) {
    EXPECT_EQ(e.Message(), "Could not load image. Invalid format");
  }
  TRenderResult r;
  EXPECT_NO_THROW(r = Draw(markup));
  EXPECT_EQ(r.ExtentX, 12 + 5 + 6 + 6); // "x ", the image, " ", "y"
  EXPECT_TRUE(Placed().empty());
  EXPECT_NO_THROW(r = Draw(R"(<IMG src="res://BAD">)"));
  EXPECT_EQ(r.ExtentX, 0);
  EXPECT_EQ(Services.Decoder->Calls, 1);
}

// The cache is asked in measuring mode as well: measuring alone loads the
// picture, and later paints find it.
TEST_F(ImagesTest, MeasuringLoadsThePictureOnce) {
  TRenderOptions sizeOnly;
  sizeOnly.SizeOnly = true;
  EXPECT_EQ(Draw(R"(<IMG src="res://PIC">)", {0, 0, 200, 100}, sizeOnly).ExtentX, 16);
  EXPECT_TRUE(Placed().empty());
  EXPECT_EQ(Cache.Count(), 1);
  Draw(R"(<IMG src="res://PIC">)");
  Draw(R"(<IMG src="res://PIC">)");
  EXPECT_EQ(Placed().size(), 1u);
  EXPECT_EQ(Services.Decoder->Calls, 1);
}

} // namespace
} // namespace vesket
