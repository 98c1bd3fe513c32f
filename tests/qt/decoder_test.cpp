// The Qt picture decoder on the fixtures of tests/data (made by
// make_fixtures.py), web pictures decoded with it, and the Qt system icons.

#include "../fake_pictures.h"
#include "vesket/pictures/webpicture.h"
#include "vesket/platform/canvas.h"
#include "vesket/platform/qt/qt_decoder.h"
#include "vesket/platform/qt/qt_icons.h"

#include <QApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdlib>

namespace vesket {
namespace {

using testing::DataPath;
using testing::ReadFileBytes;

TDecodeResult DecodeFile(const std::string &name) {
  const auto bytes = ReadFileBytes(DataPath(name));
  EXPECT_FALSE(bytes.empty()) << name;
  return TQtPictureDecoder().Decode(bytes);
}

int Gray(std::uint32_t argb) { return static_cast<int>(argb & 0xFF); }

TEST(QtDecoderTest, DecodesBmpJpegAndTheFirstGifFrame) {
  const TDecodeResult bmp = DecodeFile("pattern.bmp");
  ASSERT_EQ(bmp.Status, TDecodeStatus::Ok);
  ASSERT_EQ(bmp.Pixmap.Width, 16);
  ASSERT_EQ(bmp.Pixmap.Height, 16);
  EXPECT_EQ(bmp.Pixmap.At(0, 0), 0xFF00FF00u); // rows come out top to bottom
  EXPECT_EQ(bmp.Pixmap.At(0, 15), 0xFFFF0000u);
  EXPECT_EQ(bmp.Pixmap.At(15, 0), 0xFF0000FFu);

  const TDecodeResult jpeg = DecodeFile("quads.jpg");
  ASSERT_EQ(jpeg.Status, TDecodeStatus::Ok);
  ASSERT_EQ(jpeg.Pixmap.Width, 16);
  ASSERT_EQ(jpeg.Pixmap.Height, 16);
  const int levels[4] = {32, 96, 160, 224};
  for (int block = 0; block < 4; ++block) {
    const int x = 8 * (block % 2) + 4, y = 8 * (block / 2) + 4;
    EXPECT_NEAR(Gray(jpeg.Pixmap.At(x, y)), levels[block], 2) << block;
  }

  const TDecodeResult gif = DecodeFile("frames.gif");
  ASSERT_EQ(gif.Status, TDecodeStatus::Ok);
  EXPECT_EQ(gif.Pixmap.Width, 8);
  EXPECT_EQ(gif.Pixmap.Height, 4);
  EXPECT_EQ(gif.Pixmap.At(7, 3), 0xFFFF0000u); // the first frame is red, the second blue
}

// Lying and foreign data are refused as invalid; nothing is allocated for the
// sizes the headers claim. A BMP cut short is read as far as it goes: the
// image reader keeps its declared size.
TEST(QtDecoderTest, RefusesBadData) {
  const TDecodeResult truncated = DecodeFile("truncated.bmp");
  EXPECT_EQ(truncated.Status, TDecodeStatus::Ok);
  EXPECT_EQ(truncated.Pixmap.Width, 16);
  for (const char *name : {"huge.bmp", "huge.gif", "notpicture.txt"})
    EXPECT_EQ(DecodeFile(name).Status, TDecodeStatus::InvalidFormat) << name;
  EXPECT_EQ(TQtPictureDecoder().Decode({}).Status, TDecodeStatus::InvalidFormat);
}

class QtWebPictureTest : public ::testing::Test {
protected:
  std::shared_ptr<TPictureDecoder> Previous = InstallPictureDecoder(std::make_shared<TQtPictureDecoder>());
  std::shared_ptr<TMemoryResources> Resources = std::make_shared<TMemoryResources>();
  std::shared_ptr<TResourceProvider> PreviousResources = InstallResourceProvider(Resources);
  ~QtWebPictureTest() override {
    InstallPictureDecoder(Previous);
    InstallResourceProvider(PreviousResources);
  }
};

TEST_F(QtWebPictureTest, FilesLoadAtTheirSizeAndBadFilesStayEmpty) {
  struct Case {
    const char *Name;
    bool Empty;
    int Width, Height;
  };
  for (const Case &c :
       {Case{"pattern.bmp", false, 16, 16}, Case{"quads.jpg", false, 16, 16}, Case{"frames.gif", false, 8, 4},
        Case{"truncated.bmp", false, 16, 16}, Case{"huge.bmp", true, 0, 0}, Case{"huge.gif", true, 0, 0},
        Case{"notpicture.txt", true, 0, 0}}) {
    TWebPicture p;
    EXPECT_NO_THROW(p.LoadFromURL("file://" + DataPath(c.Name)));
    EXPECT_EQ(p.GetEmpty(), c.Empty) << c.Name;
    EXPECT_EQ(p.GetWidth(), c.Width) << c.Name;
    EXPECT_EQ(p.GetHeight(), c.Height) << c.Name;
  }
}

TEST_F(QtWebPictureTest, LyingResourceRaisesInvalidFormat) {
  Resources->Add("HUGE", ReadFileBytes(DataPath("huge.bmp")));
  TWebPicture p;
  try {
    p.LoadFromURL("res://HUGE");
    ADD_FAILURE() << "no exception";
  } catch (const Exception &e) {
    EXPECT_EQ(e.Message(), "Could not load image. Invalid format");
  }
  EXPECT_FALSE(p.GetEmpty());
  EXPECT_EQ(p.GetWidth(), 0);
}

TEST(QtIconsTest, FixedNumbersSizesAndStableNumbersForPaths) {
  ASSERT_NE(qobject_cast<QApplication *>(QCoreApplication::instance()), nullptr)
      << "the Qt tests run under a QApplication, which the style's icons need";
  TQtSystemIcons icons;
  EXPECT_EQ(icons.ImageList(false).Width(), 16);
  EXPECT_EQ(icons.ImageList(false).Height(), 16);
  EXPECT_EQ(icons.ImageList(true).Width(), 32);
  EXPECT_EQ(icons.ImageList(true).Height(), 32);
  ASSERT_EQ(icons.ImageList(false).Count(), FixedIconCount);
  ASSERT_EQ(icons.ImageList(true).Count(), FixedIconCount);

  // The folder icon has visible pixels.
  const std::vector<bool> mask = icons.ImageList(false).Mask(siFolder);
  EXPECT_NE(std::count(mask.begin(), mask.end(), false), 0);

  // The same folder or file gives the same number every time, and the lists
  // do not grow with the requests.
  const int folder = icons.IconOfPath(VESKET_TEST_DATA);
  const int file = icons.IconOfPath(DataPath("pattern.bmp"));
  const int count = icons.ImageList(false).Count();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(icons.IconOfPath(VESKET_TEST_DATA), folder);
    EXPECT_EQ(icons.IconOfPath(DataPath("pattern.bmp")), file);
    EXPECT_GE(icons.IconOfType("/nonexistent/a.txt"), 0);
    icons.IconOfType("/nonexistent/a.txt");
  }
  EXPECT_LT(folder, icons.ImageList(false).Count());
  EXPECT_LT(file, icons.ImageList(false).Count());
  EXPECT_LE(icons.ImageList(false).Count(), count + 1);
  EXPECT_EQ(icons.ImageList(false).Count(), icons.ImageList(true).Count());
}

// vesket-render with pictures: an image list from a folder (sorted by name,
// the first one's size: frames.gif, 8 x 4), resources from a folder, and a
// picture that does not decode ending the run with its message and status 1.
struct TToolRun {
  int Status = -1;
  std::string Out, Err;
};

TToolRun RunRender(const QStringList &args, const QByteArray &input) {
  QProcess process;
  process.start(QString::fromUtf8(VESKET_RENDER_EXE), args);
  EXPECT_TRUE(process.waitForStarted(30000));
  process.write(input);
  process.closeWriteChannel();
  EXPECT_TRUE(process.waitForFinished(60000));
  return {process.exitCode(), process.readAllStandardOutput().toStdString(),
          process.readAllStandardError().toStdString()};
}

TEST(RenderToolPictures, ImagesAndResourcesFolders) {
  const QString data = QString::fromUtf8(VESKET_TEST_DATA);
  const TToolRun run =
      RunRender({"--device", "fixed", "--trace", "--images", data, "--resources", data},
                R"(<IMG src="idx:3"><IMG src="idx:4"><IMG src="res://pattern" width="20" height="10">)");
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, "{\"op\":\"image\",\"rect\":[1,0,9,4],\"source\":\"idx:3\"}\n"
                     "{\"op\":\"image\",\"rect\":[9,0,29,10],\"source\":\"res://pattern\"}\n");
  EXPECT_NE(run.Err.find("notpicture.txt is not a picture"), std::string::npos) << run.Err;
}

TEST(RenderToolPictures, DecodingFailureExitsOneWithTheMessage) {
  const QString data = QString::fromUtf8(VESKET_TEST_DATA);
  for (const char *device : {"fixed", "qt"}) {
    const TToolRun run = RunRender({"--device", device, "--resources", data}, R"(a <IMG src="res://NOTPICTURE">)");
    EXPECT_EQ(run.Status, 1) << device;
    EXPECT_EQ(run.Err, "vesket-render: Could not load image. Invalid format\n") << device;
    EXPECT_EQ(run.Out, "") << device;
  }
  const TToolRun missing = RunRender({"--resources", "/nonexistent/folder"}, "x");
  EXPECT_EQ(missing.Status, 1);
  EXPECT_NE(missing.Err.find("/nonexistent/folder"), std::string::npos);
}

} // namespace
} // namespace vesket
