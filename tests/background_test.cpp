// The page background (BODY) on the fixed-metrics device. The canvas font is
// the default: a line is 13 high and every character advances 6 pixels.

#include "fake_pictures.h"
#include "vesket/engine/engine.h"
#include "vesket/pictures/webpicture_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesket {
namespace {

using testing::GifOfSize;
using testing::ImageOps;
using testing::TPictureServices;

class BackgroundTest : public ::testing::Test {
protected:
  TPictureServices Services;
  TFixedDevice Device;
  TCanvas Canvas{Device};
  TWebPictureCache Cache;

  BackgroundTest() {
    Services.Resources->Add("TILE", GifOfSize(16, 16));
    Services.Resources->Add("BAD", {'j', 'u', 'n', 'k'});
  }

  TRenderResult Draw(const std::string &markup, TRect bounds = {0, 0, 100, 50}, TRenderOptions options = {}) {
    Device.Trace.Clear();
    options.Pictures = &Cache;
    return Render(Canvas, markup, bounds, options);
  }

  std::vector<const TTraceOp *> Ops(TTraceOp::TKind kind) const {
    std::vector<const TTraceOp *> out;
    for (const TTraceOp &op : Device.Trace.Ops())
      if (op.Kind == kind)
        out.push_back(&op);
    return out;
  }
};

// A 16 x 16 picture on 100 x 50 shows 7 columns (x = 0, 16, .. 96) and 4 rows
// (y = 0, 16, 32, 48), drawn as one tiled fill of Bounds with a copy at its
// top-left corner, under a clip to Bounds; the clipping the canvas had before
// comes back afterwards. A 1 x 1 picture on 20000 x 20000 is one operation too.
TEST_F(BackgroundTest, TiledPictureIsOneOperation) {
  Services.Resources->Add("DOT", GifOfSize(1, 1));
  struct Case {
    const char *Source;
    TRect Bounds;
    std::optional<TRect> EntryClip;
    TPoint Tile;
  };
  for (const Case &c : {Case{"res://TILE", {0, 0, 100, 50}, std::nullopt, {16, 16}},
                        Case{"res://TILE", {10, 20, 110, 70}, TRect{5, 5, 60, 60}, {16, 16}},
                        Case{"res://DOT", {-3, 7, 20000, 20000}, std::nullopt, {1, 1}}}) {
    Canvas.SetClipRect(c.EntryClip);
    Draw(std::string("<BODY background=\"") + c.Source + "\">", c.Bounds);
    EXPECT_TRUE(ImageOps(Device.Trace).empty());
    const auto tiles = Ops(TTraceOp::Tile);
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_EQ(tiles[0]->R, c.Bounds);
    EXPECT_EQ(tiles[0]->Str, c.Source);
    EXPECT_EQ(tiles[0]->To, c.Tile);
    EXPECT_EQ(tiles[0]->From, (TPoint{c.Bounds.Left, c.Bounds.Top}));
    EXPECT_EQ(Device.Trace.ToJson(*tiles[0], [](TColor c) { return ColorToRgb(c); }),
              "{\"op\":\"tile\",\"rect\":[" + std::to_string(c.Bounds.Left) + "," + std::to_string(c.Bounds.Top) + "," +
                  std::to_string(c.Bounds.Right) + "," + std::to_string(c.Bounds.Bottom) + "],\"source\":\"" +
                  c.Source + "\",\"tile\":[" + std::to_string(c.Tile.X) + "," + std::to_string(c.Tile.Y) +
                  "],\"origin\":[" + std::to_string(c.Bounds.Left) + "," + std::to_string(c.Bounds.Top) + "]}");
    // Clip to Bounds first, back to the entry clipping last.
    const auto clips = Ops(TTraceOp::Clip);
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_TRUE(clips[0]->HasClip);
    EXPECT_EQ(clips[0]->R, c.Bounds);
    EXPECT_EQ(clips[1]->HasClip, c.EntryClip.has_value());
    if (c.EntryClip) {
      EXPECT_EQ(clips[1]->R, *c.EntryClip);
    }
    EXPECT_EQ(Canvas.ClipRect(), c.EntryClip);
    EXPECT_EQ(Device.Trace.Ops().front().Kind, TTraceOp::Clip);
    EXPECT_EQ(Device.Trace.Ops().back().Kind, TTraceOp::Clip);
  }
  Canvas.SetClipRect(std::nullopt);
  // Bounds with no area show no copy.
  Draw(R"(<BODY background="res://TILE">)", {50, 50, 10, 60});
  EXPECT_TRUE(Ops(TTraceOp::Tile).empty());
}

TEST_F(BackgroundTest, PicturesThatGiveNoTiling) {
  Services.Resources->Add("EMPTY", {}); // no bytes: a missing picture
  for (const char *markup :
       {R"(<BODY background="tile.gif">)", R"(<BODY background="res://NOSUCH">)", R"(<BODY background="res://">)",
        R"(<BODY background="http://x/y.gif">)", R"(<BODY background='res://TILE'>)"}) {
    EXPECT_NO_THROW(Draw(markup)) << markup;
    EXPECT_TRUE(ImageOps(Device.Trace).empty()) << markup;
    EXPECT_TRUE(Ops(TTraceOp::Tile).empty()) << markup;
    EXPECT_TRUE(Ops(TTraceOp::Clip).empty()) << markup;
  }
}

// Colour fills cover Bounds with pen and brush in the colour and put the pen
// back; the tiling comes first, so a tag with both shows only the colour.
TEST_F(BackgroundTest, ColourFills) {
  struct Case {
    const char *Markup;
    std::optional<TColor> Fill; // none: nothing painted
  };
  for (const Case &c :
       {Case{R"(<BODY bgcolor="#FF8000">)", 0x000080FF}, Case{R"(<BODY bgcolor="clred">)", clRed},
        Case{R"(<BODY bgcolor="clBtnFace">)", clBtnFace}, Case{R"(<BODY bgcolor="#0000FF cl">)", 0x00FF0000},
        // Neither form: the current brush colour, clNone at the
        // start of the markup, which paints nothing.
        Case{R"(<BODY bgcolor="CLRED">)", std::nullopt}, Case{R"(<BODY bgcolor="red">)", std::nullopt},
        Case{R"(<BODY>)", std::nullopt}}) {
    Canvas.Pen().SetColor(clMaroon);
    Draw(c.Markup, {3, 4, 100, 50});
    const auto rects = Ops(TTraceOp::Rect);
    if (!c.Fill) {
      EXPECT_TRUE(rects.empty()) << c.Markup;
    } else {
      ASSERT_EQ(rects.size(), 1u) << c.Markup;
      EXPECT_EQ(rects[0]->R, (TRect{3, 4, 100, 50}));
      EXPECT_EQ(rects[0]->Bg, c.Fill) << c.Markup;
      EXPECT_EQ(rects[0]->Pen, c.Fill) << c.Markup;
    }
    EXPECT_EQ(Canvas.Pen().Color(), clMaroon) << c.Markup;
  }

  Draw(R"(<BODY background="res://TILE" bgcolor="clyellow">)");
  ASSERT_FALSE(Device.Trace.Ops().empty());
  EXPECT_EQ(Ops(TTraceOp::Tile).size(), 1u);
  EXPECT_EQ(Device.Trace.Ops().back().Kind, TTraceOp::Rect);
  EXPECT_EQ(Device.Trace.Ops().back().Bg, std::optional<TColor>(clYellow));
}

// After a BODY fill, </FONT> returns the brush to the BODY colour, not to no
// colour: the text after it has a yellow background.
TEST_F(BackgroundTest, FontEndReturnsToTheBodyColour) {
  Draw(R"(<BODY bgcolor="clyellow"></FONT>y)");
  const auto texts = Device.Trace.Texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->Bg, std::optional<TColor>(clYellow));
}

// The tag acts where the drawing pass meets it: after the first line's words
// it covers them, at the start it lies under everything. Inside a line it
// takes no width and does not end the line.
TEST_F(BackgroundTest, PaintsWhereItIsMetAndTakesNoRoom) {
  TRenderResult r = Draw(R"(ab <BODY bgcolor="clred">cd)");
  EXPECT_EQ(r.ExtentX, 30);
  EXPECT_EQ(r.ExtentY, 13);
  EXPECT_EQ(r.PlainText, "ab cd");
  ASSERT_EQ(Device.Trace.Ops().size(), 3u);
  EXPECT_EQ(Device.Trace.Ops()[0].Str, "ab ");
  EXPECT_EQ(Device.Trace.Ops()[1].Kind, TTraceOp::Rect);
  EXPECT_EQ(Device.Trace.Ops()[2].Str, "cd");
  EXPECT_EQ(Device.Trace.Ops()[2].R.Left, 19);

  Draw(R"(<BODY background="res://TILE">ab)");
  EXPECT_EQ(Device.Trace.Ops().back().Str, "ab");
}

// Measuring mode does nothing: a hit test (both passes measuring) and a
// size-only call neither paint nor load the picture.
TEST_F(BackgroundTest, MeasuringModeNeitherPaintsNorLoads) {
  TRenderOptions probe;
  probe.ProbeOnly = true;
  probe.HitX = 5;
  probe.HitY = 5;
  TRenderOptions sizeOnly;
  sizeOnly.SizeOnly = true;
  for (const TRenderOptions &o : {probe, sizeOnly}) {
    Draw(R"(<BODY background="res://TILE" bgcolor="clred">ab)", {0, 0, 100, 50}, o);
    EXPECT_TRUE(Device.Trace.Ops().empty());
    EXPECT_EQ(Cache.Count(), 0);
  }
}

// A picture that does not decode raises in the first drawing pass that meets
// the tag; later paints find the failed picture and skip the tiling.
TEST_F(BackgroundTest, DecodingFailureRaisesOnce) {
  try {
    Draw(R"(<BODY background="res://BAD">x)");
    ADD_FAILURE() << "no exception";
  } catch (const Exception &e) {
    EXPECT_EQ(e.Message(), "Could not load image. Invalid format");
  }
  EXPECT_NO_THROW(Draw(R"(<BODY background="res://BAD">x)"));
  EXPECT_TRUE(ImageOps(Device.Trace).empty());
  EXPECT_TRUE(Ops(TTraceOp::Tile).empty());
  EXPECT_TRUE(Ops(TTraceOp::Clip).empty());
  EXPECT_EQ(Services.Decoder->Calls, 1);
}

} // namespace
} // namespace vesket
