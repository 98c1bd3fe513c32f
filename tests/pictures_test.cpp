// Web pictures, the picture cache, and the platform pieces under them: streams,
// raw-data resources, bitmaps and image lists.

#include "fake_pictures.h"
#include "vesket/pictures/webpicture_cache.h"
#include "vesket/platform/application.h"
#include "vesket/platform/bitmap.h"
#include "vesket/platform/canvas.h"
#include "vesket/platform/imagelist.h"
#include "vesket/platform/streams.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

namespace vesket {
namespace {

using testing::DataPath;
using testing::GifOfSize;
using testing::ImageOps;
using testing::ReadFileBytes;
using testing::TPictureServices;
using testing::TPixelDevice;
using testing::TTempDir;

std::string Message(const std::function<void()> &f) {
  try {
    f();
  } catch (const Exception &e) {
    return e.Message();
  }
  return "(nothing raised)";
}

// ---- Raw-data resources ----

TEST(ResourcesTest, CompiledResourceYieldsTheFileBytesByNameInAnyCase) {
  const auto bytes = ReadFileBytes(DataPath("pattern.bmp"));
  ASSERT_FALSE(bytes.empty());
  for (const char *name : {"TESTBMP", "testbmp", "TestBmp"}) {
    const auto block = FindResource(name);
    ASSERT_TRUE(block) << name;
    EXPECT_EQ(std::vector<std::uint8_t>(block->Bytes.begin(), block->Bytes.end()), bytes) << name;
  }
  EXPECT_FALSE(FindResource("MISSING"));
  EXPECT_FALSE(FindResource(""));
}

TEST(ResourcesTest, InstalledProviderReplacesCompiledOnesUntilRemoved) {
  {
    TPictureServices services;
    services.Resources->Add("Other", {1, 2, 3});
    EXPECT_FALSE(FindResource("TESTBMP"));
    const auto block = FindResource("OTHER");
    ASSERT_TRUE(block);
    EXPECT_EQ(std::vector<std::uint8_t>(block->Bytes.begin(), block->Bytes.end()),
              (std::vector<std::uint8_t>{1, 2, 3}));
  }
  EXPECT_TRUE(FindResource("TESTBMP"));
}

TEST(ResourcesTest, DirectoryResourcesAreNamedByUpperCasedStem) {
  TMemoryResources resources;
  resources.AddDirectory(VESKET_TEST_DATA);
  ASSERT_TRUE(resources.Find("PATTERN"));
  EXPECT_EQ(resources.Find("pattern")->Bytes.size(), ReadFileBytes(DataPath("pattern.bmp")).size());
  EXPECT_TRUE(resources.Find("NOTPICTURE"));
  EXPECT_EQ(Message([] { TMemoryResources().AddDirectory("/nonexistent/dir"); }).rfind("Cannot read", 0), 0u);
}

TEST(ResourcesTest, ResourceStreamReadsTheBlockAndRefusesMissingNamesAndWrites) {
  TResourceStream s("TESTTEXT");
  EXPECT_EQ(s.Size(), 23);
  char buffer[5] = {};
  EXPECT_EQ(s.Read(buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer), "This");
  EXPECT_EQ(Message([] { TResourceStream("NOPE"); }), "Resource NOPE not found");
  EXPECT_EQ(Message([&] { s.WriteBuffer("x", 1); }), "Stream write error");
}

// ---- Streams ----

TEST(StreamsTest, MemoryStreamCopiesWholeSourcesFromTheStart) {
  TMemoryStream a;
  a.WriteBuffer("hello", 5);
  EXPECT_EQ(a.Position(), 5);
  TMemoryStream b;
  b.LoadFromStream(a); // a stands at its end: still the whole of it
  EXPECT_EQ(b.Bytes().size(), 5u);
  TMemoryStream c;
  c.WriteBuffer("x", 1);
  EXPECT_EQ(c.CopyFrom(a, 0), 5);
  EXPECT_EQ(std::string(c.Bytes().begin(), c.Bytes().end()), "xhello");
  char out[3];
  a.SetPosition(3);
  EXPECT_EQ(a.Read(out, 3), 2u); // short at the end
  EXPECT_EQ(Message([&] { a.ReadBuffer(out, 1); }), "Stream read error");
  EXPECT_EQ(a.Seek(-10, soCurrent), 0); // clamped at the start
}

TEST(StreamsTest, FileStreamReportsWhatCannotBeOpened) {
  const std::string msg = Message([] { TFileStream("/nonexistent/x.bmp", fmOpenRead); });
  EXPECT_EQ(msg.rfind("Cannot open file \"/nonexistent/x.bmp\". ", 0), 0u) << msg;
  TFileStream f(DataPath("pattern.bmp"), fmOpenRead);
  EXPECT_EQ(f.Size(), 822);
  // A directory opens for reading, then tells a size of 2^63 - 1 on some file
  // systems: it is refused when opened.
  const std::string directory = Message([] { TFileStream("/", fmOpenRead); });
  EXPECT_EQ(directory, "Cannot open file \"/\". Is a directory");
  TWebPicture picture;
  picture.LoadFromURL("file:///");
  EXPECT_TRUE(picture.GetEmpty());
}

// A file's bytes are taken only when it holds at most the limit: the size is
// asked first, and no more than one byte past the limit is read.
TEST(StreamsTest, LoadFromFileAtMostRefusesLargerFilesUnread) {
  TTempDir dir;
  const std::string small = dir.Write("small", {'a', 'b', 'c'});
  TMemoryStream m;
  m.WriteBuffer("xy", 2);
  EXPECT_FALSE(m.LoadFromFileAtMost(small, 2));
  EXPECT_EQ(m.Bytes(), (std::vector<std::uint8_t>{'x', 'y'}));
  EXPECT_TRUE(m.LoadFromFileAtMost(small, 3));
  EXPECT_EQ(m.Bytes(), (std::vector<std::uint8_t>{'a', 'b', 'c'}));
  EXPECT_EQ(m.Position(), 0);

  const std::string huge = dir.Sparse("huge", 3ull << 30);
  EXPECT_FALSE(m.LoadFromFileAtMost(huge, 1 << 20));
  EXPECT_EQ(m.Bytes().size(), 3u);
  // Only regular files are read: a device, or a FIFO that nobody writes
  // (which an ordinary open would wait on for ever), is refused unread.
  const std::string fifo = dir.Path() + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string &entry : {std::string("/dev/zero"), fifo})
    EXPECT_EQ(Message([&] { m.LoadFromFileAtMost(entry, 100000); }),
              "Cannot open file \"" + entry + "\". Not a regular file");
  EXPECT_EQ(m.Bytes().size(), 3u);
  TWebPicture picture;
  picture.LoadFromURL("file://" + fifo);
  EXPECT_TRUE(picture.GetEmpty());
  EXPECT_EQ(Message([&] { m.LoadFromFileAtMost(dir.Path() + "/missing", 10); }).rfind("Cannot open file", 0), 0u);
}

// Streams that share bytes part when either one writes.
TEST(StreamsTest, SharedBytesAreCopiedOnWrite) {
  TMemoryStream a, b;
  a.WriteBuffer("abc", 3);
  b.ShareBytes(a);
  EXPECT_EQ(b.Bytes().data(), a.Bytes().data());
  b.SetPosition(1);
  b.WriteBuffer("X", 1);
  EXPECT_EQ(std::string(a.Bytes().begin(), a.Bytes().end()), "abc");
  EXPECT_EQ(std::string(b.Bytes().begin(), b.Bytes().end()), "aXc");
  b.ShareBytes(a);
  a.Clear();
  EXPECT_EQ(b.Bytes().size(), 3u);
}

// ---- TWebPicture ----

class WebPictureTest : public ::testing::Test {
protected:
  TPictureServices Services{false}; // the compiled resources TESTBMP, TESTTEXT
  TPixelDevice Device;
  TCanvas Canvas{Device};
};

TEST_F(WebPictureTest, ResourceSchemeInAnyCaseLoadsAndKeepsTheSourceAsWritten) {
  for (const std::string source : {"res://TESTBMP", "RES://TESTBMP", "Res://testbmp"}) {
    TWebPicture p;
    p.LoadFromURL(source);
    EXPECT_EQ(p.URL, source);
    EXPECT_FALSE(p.GetEmpty()) << source;
    EXPECT_EQ(p.GetWidth(), 16);
    EXPECT_EQ(p.GetHeight(), 16);
    EXPECT_EQ(p.Data.Bytes(), ReadFileBytes(DataPath("pattern.bmp")));
  }
}

TEST_F(WebPictureTest, SourcesThatLoadNothingAreNotErrors) {
  struct Case {
    const char *Source;
    bool AllowDownload;
    const char *Url;
    const char *DownloadUrl;
  };
  const int workersBefore = TDownLoadThread::Created();
  for (const Case &c :
       {Case{"res://", true, "res://", ""}, Case{"res://NOSUCH", true, "res://NOSUCH", ""},
        Case{"file://", true, "file://", ""}, Case{"file:///nonexistent/a.bmp", true, "file:///nonexistent/a.bmp", ""},
        Case{"http://x/a.gif", false, "http://x/a.gif", "http://x/a.gif"}}) {
    TWebPicture p;
    p.AllowDownload = c.AllowDownload;
    EXPECT_NO_THROW(p.LoadFromURL(c.Source));
    EXPECT_EQ(p.URL, c.Url) << c.Source;
    EXPECT_EQ(p.DownloadURL, c.DownloadUrl) << c.Source;
    EXPECT_TRUE(p.GetEmpty()) << c.Source;
    EXPECT_EQ(p.GetWidth(), 0);
  }
  EXPECT_EQ(TDownLoadThread::Created(), workersBefore);
  EXPECT_EQ(Services.Decoder->Calls, 0);
}

TEST_F(WebPictureTest, OtherSchemeWithDownloadsStartsOneSelfFreeingWorker) {
  const int before = TDownLoadThread::Created();
  TWebPicture p;
  p.LoadFromURL("http://example.invalid/a.gif");
  EXPECT_EQ(TDownLoadThread::Created(), before + 1);
  EXPECT_TRUE(p.DownloadStarted);
  EXPECT_EQ(p.DownloadURL, "http://example.invalid/a.gif");
  EXPECT_EQ(p.URL, "");
  p.LoadFromURL("http://example.invalid/b.gif");
  EXPECT_EQ(TDownLoadThread::Created(), before + 1);
  EXPECT_EQ(p.DownloadURL, "http://example.invalid/a.gif");
  // The worker returns at once and frees itself; wait for that, not for a time.
  for (int i = 0; i < 5000 && TThread::Running() != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(TThread::Running(), 0);
  EXPECT_TRUE(p.GetEmpty());
  EXPECT_EQ(p.URL, "");
}

TEST_F(WebPictureTest, DecodingFailuresRaiseTheirMessages) {
  struct Case {
    std::vector<std::uint8_t> Bytes;
    bool WithDecoder;
    const char *Message;
  };
  const std::vector<std::uint8_t> bmp = ReadFileBytes(DataPath("pattern.bmp"));
  for (const Case &c :
       {Case{{'t', 'e', 'x', 't'}, true, "Could not load image. Invalid format"},
        Case{{'F', 'A', 'I', 'L'}, true, "Could not load image"},
        Case{{}, true, "Could not load image. Invalid format"}, Case{bmp, false, "Could not create image stream"}}) {
    const auto previous = c.WithDecoder ? nullptr : InstallPictureDecoder(nullptr);
    TWebPicture p;
    TMemoryStream s;
    s.WriteBuffer(c.Bytes.data(), c.Bytes.size());
    EXPECT_EQ(Message([&] { p.LoadFromStream(&s); }), c.Message);
    // Failed to decode: not empty, no picture, size 0, draws nothing.
    EXPECT_FALSE(p.GetEmpty());
    EXPECT_FALSE(p.OlePicture);
    EXPECT_EQ(p.GetWidth(), 0);
    p.Draw(Canvas, TRect{0, 0, 10, 10});
    EXPECT_TRUE(ImageOps(Device.Trace).empty());
    if (!c.WithDecoder)
      InstallPictureDecoder(previous);
  }
}

TEST_F(WebPictureTest, ResourceThatIsNotAPictureRaisesThroughLoadFromURL) {
  TWebPicture p;
  EXPECT_EQ(Message([&] { p.LoadFromURL("res://TESTTEXT"); }), "Could not load image. Invalid format");
  EXPECT_EQ(p.URL, "res://TESTTEXT");
  EXPECT_FALSE(p.GetEmpty());
  EXPECT_EQ(p.GetWidth(), 0);
  EXPECT_EQ(p.GetHeight(), 0);
}

TEST_F(WebPictureTest, FileSchemeNeverRaises) {
  for (const char *name : {"notpicture.txt", "truncated.bmp", "huge.bmp", "no-such-file.bmp"}) {
    TWebPicture p;
    EXPECT_NO_THROW(p.LoadFromURL("file://" + DataPath(name))) << name;
    EXPECT_TRUE(p.GetEmpty()) << name;
  }
  TWebPicture jpeg;
  jpeg.LoadFromURL("FILE://" + DataPath("quads.jpg"));
  EXPECT_FALSE(jpeg.GetEmpty());
  EXPECT_EQ(jpeg.GetWidth(), 16);
}

// Messages that reach the program's exception handling while it lives.
class TReportedMessages {
public:
  std::vector<std::string> Messages;
  TReportedMessages() {
    FSaved = Application().OnException;
    Application().OnException = [this](TObject *, const std::exception &e) { Messages.push_back(e.what()); };
  }
  ~TReportedMessages() { Application().OnException = FSaved; }
  TReportedMessages(const TReportedMessages &) = delete;
  TReportedMessages &operator=(const TReportedMessages &) = delete;

private:
  TExceptionEvent FSaved;
};

// A file larger than the decoder takes is neither read nor decoded: the
// picture is left as a failed read leaves it, nothing raises, and the reason
// is reported once through the program's exception handling. A file of
// exactly the limit loads.
TEST_F(WebPictureTest, FileLargerThanTheDecoderTakesIsRefusedUnreadAndReported) {
  TTempDir dir;
  TReportedMessages reported;
  Services.Decoder->MaxBytes = 100;
  std::vector<std::uint8_t> gif = GifOfSize(3, 2);
  gif.resize(101);
  const std::string over = dir.Write("over.gif", gif);
  gif.resize(100);
  const std::string at = dir.Write("at.gif", gif);

  TWebPicture p;
  p.Data.WriteBuffer("old", 3);
  EXPECT_NO_THROW(p.LoadFromURL("file://" + over));
  EXPECT_TRUE(p.GetEmpty());
  EXPECT_EQ(p.Data.Bytes().size(), 3u);
  EXPECT_EQ(Services.Decoder->Calls, 0);
  EXPECT_EQ(reported.Messages,
            std::vector<std::string>{"Picture file too large: \"" + over + "\" holds more than 100 bytes"});

  EXPECT_NO_THROW(p.LoadFromURL("file://" + at));
  EXPECT_FALSE(p.GetEmpty());
  EXPECT_EQ(p.GetWidth(), 3);
  EXPECT_EQ(reported.Messages.size(), 1u);

  // The installed decoder's own limit counts; 3 GB are refused at once.
  Services.Decoder->MaxBytes = TPictureDecoder::DefaultMaxDataSize;
  const std::string huge = dir.Sparse("huge.gif", 3ull << 30);
  TWebPicture h;
  h.LoadFromFile(huge);
  EXPECT_TRUE(h.GetEmpty());
  ASSERT_EQ(reported.Messages.size(), 2u);
  EXPECT_EQ(reported.Messages[1], "Picture file too large: \"" + huge + "\" holds more than 68157440 bytes");
}

TEST_F(WebPictureTest, StateTable) {
  const std::string bmp = DataPath("pattern.bmp");
  TWebPicture p; // fresh
  EXPECT_TRUE(p.EmptyFlag);
  EXPECT_FALSE(p.OlePicture);

  p.LoadFromFile(bmp); // loaded
  EXPECT_FALSE(p.EmptyFlag);
  ASSERT_TRUE(p.OlePicture);
  const auto loaded = p.OlePicture;

  p.LoadFromFile(DataPath("no-such-file.bmp")); // failed to read: picture unchanged
  EXPECT_TRUE(p.EmptyFlag);
  EXPECT_EQ(p.OlePicture, loaded);

  TMemoryStream junk;
  junk.WriteBuffer("junk", 4);
  EXPECT_THROW(p.LoadFromStream(&junk), Exception); // failed to decode
  EXPECT_FALSE(p.EmptyFlag);
  EXPECT_FALSE(p.OlePicture);

  p.LoadFromFile(bmp);
  p.Assign(nullptr); // emptied
  EXPECT_TRUE(p.EmptyFlag);
  EXPECT_FALSE(p.OlePicture);
  EXPECT_TRUE(p.Data.Bytes().empty());

  p.LoadFromFile(bmp);
  TBitmap other(4, 4);
  p.Assign(&other); // another kind: emptied, bytes kept
  EXPECT_TRUE(p.EmptyFlag);
  EXPECT_FALSE(p.OlePicture);
  EXPECT_EQ(p.Data.Bytes().size(), 822u);
}

TEST_F(WebPictureTest, AssignCopiesOnlyTheBytesAndDecodesThem) {
  TWebPicture src;
  src.LoadFromURL("res://TESTBMP");
  src.SetStretch(true);
  TWebPicture dst;
  int changes = 0;
  dst.OnChange = [&](TObject *sender) {
    EXPECT_EQ(sender, &dst);
    ++changes;
  };
  dst.Assign(&src);
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(dst.GetEmpty());
  EXPECT_EQ(dst.GetWidth(), 16);
  EXPECT_EQ(dst.URL, "");
  EXPECT_FALSE(dst.Stretch());
  EXPECT_EQ(dst.Data.Bytes(), src.Data.Bytes());
  dst.Assign(&dst); // itself: the same bytes decoded again
  EXPECT_FALSE(dst.GetEmpty());
  EXPECT_EQ(dst.Data.Bytes(), src.Data.Bytes());
}

TEST_F(WebPictureTest, ChangeNotificationOnLoadsButNotOnReadData) {
  TWebPicture p;
  int changes = 0;
  p.OnChange = [&](TObject *) { ++changes; };
  TMemoryStream s;
  s.LoadFromFile(DataPath("pattern.bmp"));
  p.ReadData(&s);
  EXPECT_EQ(changes, 0);
  EXPECT_FALSE(p.GetEmpty());
  p.LoadFromStream(&s); // s stands at its end: the whole stream is still loaded
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(p.Data.Bytes().size(), 822u);
  p.LoadFromStream(nullptr);
  p.ReadData(nullptr);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(p.Data.Bytes().size(), 822u);
}

TEST_F(WebPictureTest, RaisingChangeHandlerDuringLoadFromFileLeavesThePictureEmpty) {
  TWebPicture p;
  p.OnChange = [](TObject *) { throw Exception("handler failed"); };
  EXPECT_NO_THROW(p.LoadFromFile(DataPath("pattern.bmp")));
  EXPECT_TRUE(p.GetEmpty());
  EXPECT_TRUE(p.OlePicture); // it was decoded all the same
}

TEST_F(WebPictureTest, SizesAreAt96PixelsPerInch) {
  TPictureServices withGif;
  withGif.Resources->Add("WIDE", GifOfSize(96, 48));
  TWebPicture p;
  p.LoadFromURL("res://WIDE");
  ASSERT_TRUE(p.OlePicture);
  EXPECT_EQ(p.OlePicture->HimetricWidth, 2540);
  EXPECT_EQ(p.OlePicture->HimetricHeight, 1270);
  EXPECT_EQ(p.GetWidth(), 96);
  EXPECT_EQ(p.GetHeight(), 48);
  p.SetWidth(10);
  p.SetHeight(10);
  EXPECT_EQ(p.GetWidth(), 96);
  EXPECT_EQ(p.GetHeight(), 48);
}

TEST_F(WebPictureTest, DrawFillsTheRectangleWhateverStretchSays) {
  for (bool stretch : {false, true}) {
    Device.Trace.Clear();
    Device.Drawn.clear();
    TWebPicture p;
    p.SetStretch(stretch);
    p.LoadFromURL("res://TESTBMP");
    p.Draw(Canvas, TRect{10, 20, 42, 52});
    const auto ops = ImageOps(Device.Trace);
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].R, (TRect{10, 20, 42, 52}));
    EXPECT_EQ(ops[0].Str, "res://TESTBMP");
    // The whole picture, upright: green top-left, red left half, blue right.
    ASSERT_EQ(Device.Drawn.size(), 1u);
    const TPixmap &px = Device.Drawn[0];
    EXPECT_EQ(px.At(0, 0), 0xFF00FF00u);
    EXPECT_EQ(px.At(1, 15), 0xFFFF0000u);
    EXPECT_EQ(px.At(15, 15), 0xFF0000FFu);
  }
}

TEST_F(WebPictureTest, SaveToStreamWritesExactlyTheLoadedBytes) {
  TWebPicture p;
  p.LoadFromFile(DataPath("quads.jpg"));
  ASSERT_FALSE(p.GetEmpty());
  TMemoryStream out;
  out.WriteBuffer("ab", 2);
  p.Data.SetPosition(100); // Data's own position does not matter
  p.SaveToStream(&out);
  std::vector<std::uint8_t> expected = {'a', 'b'};
  const auto file = ReadFileBytes(DataPath("quads.jpg"));
  expected.insert(expected.end(), file.begin(), file.end());
  EXPECT_EQ(out.Bytes(), expected);
  TMemoryStream viaWriteData;
  p.WriteData(&viaWriteData);
  EXPECT_EQ(viaWriteData.Bytes(), file);
  p.SaveToStream(nullptr);
  TWebPicture fresh;
  TMemoryStream nothing;
  fresh.SaveToStream(&nothing);
  EXPECT_TRUE(nothing.Bytes().empty());
}

// ---- TWebPictureCache ----

class PictureCacheTest : public WebPictureTest {
protected:
  TWebPictureCache Cache;
};

TEST_F(PictureCacheTest, OneLoadedPicturePerSourceString) {
  TWebPicture *a = PictureForURL(&Cache, "res://TESTBMP");
  TWebPicture *b = PictureForURL(&Cache, "res://TESTBMP");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(Services.Decoder->Calls, 1);
  EXPECT_FALSE(a->AllowDownload);
  // Keys are whole strings with case significant.
  TWebPicture *upper = PictureForURL(&Cache, "RES://TESTBMP");
  TWebPicture *blank = PictureForURL(&Cache, "res://TESTBMP ");
  EXPECT_NE(upper, a);
  EXPECT_NE(blank, a);
  EXPECT_FALSE(upper->GetEmpty());
  EXPECT_TRUE(blank->GetEmpty()); // no resource "TESTBMP "
  EXPECT_EQ(Cache.Count(), 3);
  EXPECT_EQ(&Cache.GetPicture(0), a);
  EXPECT_EQ(&Cache.GetPicture(1), upper);
}

TEST_F(PictureCacheTest, MissingAndForeignPicturesStayCachedAndAreNotLoadedAgain) {
  for (int paint = 0; paint < 3; ++paint) {
    TWebPicture *missing = PictureForURL(&Cache, "res://NOSUCH");
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(missing->GetEmpty());
    TWebPicture *web = PictureForURL(&Cache, "http://x/y.gif");
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->DownloadURL, "http://x/y.gif");
    EXPECT_FALSE(web->DownloadStarted);
  }
  EXPECT_EQ(Cache.Count(), 2);
  EXPECT_EQ(Services.Decoder->Calls, 0);
}

TEST_F(PictureCacheTest, DecodingFailureRaisesOnceAndTheFailedPictureStays) {
  EXPECT_EQ(Message([&] { PictureForURL(&Cache, "res://TESTTEXT"); }), "Could not load image. Invalid format");
  ASSERT_EQ(Cache.Count(), 1);
  TWebPicture *p = nullptr;
  EXPECT_NO_THROW(p = PictureForURL(&Cache, "res://TESTTEXT"));
  ASSERT_EQ(p, &Cache.GetPicture(0));
  EXPECT_FALSE(p->GetEmpty());
  EXPECT_EQ(p->GetWidth(), 0);
  EXPECT_EQ(Services.Decoder->Calls, 1);
}

TEST_F(PictureCacheTest, FreePicturesEmptiesAndTheNextRequestLoadsAgain) {
  EXPECT_EQ(Cache.FindPicture("res://TESTBMP"), nullptr);
  Cache.FreePictures(); // empty: nothing
  PictureForURL(&Cache, "res://TESTBMP");
  Cache.FreePictures();
  EXPECT_EQ(Cache.Count(), 0);
  EXPECT_EQ(Cache.FindPicture("res://TESTBMP"), nullptr);
  PictureForURL(&Cache, "res://TESTBMP");
  EXPECT_EQ(Cache.Count(), 1);
  EXPECT_EQ(Services.Decoder->Calls, 2);
  EXPECT_EQ(PictureForURL(nullptr, "res://TESTBMP"), nullptr);
}

// Sources that name one file (same device, inode, size and time) share one
// reading and one decoding: their pictures are distinct, each with its own
// URL, and show the same pixels and bytes. A file changed since is read again.
TEST_F(PictureCacheTest, SpellingsOfOneFileShareOneDecoding) {
  TTempDir dir;
  const std::string path = dir.Write("a.gif", GifOfSize(8, 4));
  const std::string leaf = std::filesystem::path(dir.Path()).filename().string();
  std::filesystem::create_hard_link(path, dir.Path() + "/linked.gif");
  const std::vector<std::string> sources = {"file://" + path,
                                            "FILE://" + path,
                                            "File://" + dir.Path() + "//a.gif",
                                            "file://" + dir.Path() + "/./a.gif",
                                            "fIlE:///" + dir.Path() + "/../" + leaf + "/a.gif",
                                            "file://" + dir.Path() + "/linked.gif"};
  std::vector<TWebPicture *> pictures;
  for (const std::string &source : sources)
    pictures.push_back(PictureForURL(&Cache, source));
  EXPECT_EQ(Services.Decoder->Calls, 1);
  EXPECT_EQ(Cache.Count(), static_cast<int>(sources.size()));
  EXPECT_EQ(Cache.PixelBytes(), 8u * 4 * 4);
  for (std::size_t i = 0; i < sources.size(); ++i) {
    SCOPED_TRACE(sources[i]);
    EXPECT_EQ(pictures[i]->URL, sources[i]);
    EXPECT_FALSE(pictures[i]->GetEmpty());
    EXPECT_EQ(pictures[i]->GetWidth(), 8);
    EXPECT_EQ(pictures[i]->OlePicture, pictures[0]->OlePicture);
    EXPECT_EQ(pictures[i]->Data.Bytes(), ReadFileBytes(path));
    EXPECT_FALSE(pictures[i]->AllowDownload);
  }
  EXPECT_EQ(std::set<TWebPicture *>(pictures.begin(), pictures.end()).size(), sources.size());

  // Rewritten with another size: a new source decodes again, the old ones stay.
  std::filesystem::remove(path);
  dir.Write("a.gif", GifOfSize(5, 5));
  TWebPicture *fresh = PictureForURL(&Cache, "file://" + dir.Path() + "///a.gif");
  EXPECT_EQ(Services.Decoder->Calls, 2);
  EXPECT_EQ(fresh->GetWidth(), 5);
  EXPECT_EQ(pictures[0]->GetWidth(), 8);

  // A file too large is refused and reported once for all its spellings.
  TReportedMessages reported;
  Services.Decoder->MaxBytes = 10;
  dir.Write("big.gif", GifOfSize(2, 2));
  for (const char *form : {"file://", "FILE://", "file:///"})
    EXPECT_TRUE(PictureForURL(&Cache, form + dir.Path() + "/big.gif")->GetEmpty());
  EXPECT_EQ(reported.Messages.size(), 1u);
}

// The decoded pixels stay within the budget: past it the least recently used
// are dropped (sizes, bytes and emptiness stay) and decoded again when asked
// for. The picture asked for keeps its pixels even alone over the budget.
TEST_F(PictureCacheTest, PixelsStayWithinTheBudgetAndComeBackWhenAskedFor) {
  EXPECT_EQ(Cache.PixelBudget(), 128u * 1024 * 1024);
  constexpr std::uint64_t one = 16 * 16 * 4;
  TPictureServices services; // with resources of its own
  for (const char *name : {"P0", "P1", "P2", "P3"})
    services.Resources->Add(name, GifOfSize(16, 16));

  Cache.SetPixelBudget(3 * one);
  std::vector<TWebPicture *> p;
  for (const char *source : {"res://P0", "res://P1", "res://P2", "res://P3"})
    p.push_back(PictureForURL(&Cache, source));
  EXPECT_EQ(services.Decoder->Calls, 4);
  EXPECT_EQ(Cache.PixelBytes(), 3 * one);
  EXPECT_TRUE(p[0]->PixelsDropped());
  EXPECT_FALSE(p[0]->GetEmpty());
  EXPECT_EQ(p[0]->GetWidth(), 16);
  EXPECT_EQ(p[0]->Data.Bytes(), GifOfSize(16, 16));

  // Drawn directly while dropped: decoded for the drawing, still dropped.
  p[0]->Draw(Canvas, TRect{0, 0, 16, 16});
  ASSERT_EQ(Device.Drawn.size(), 1u);
  EXPECT_EQ(Device.Drawn[0].Width, 16);
  EXPECT_TRUE(p[0]->PixelsDropped());

  // Asked for again: decoded again; P1, now the least recently used, goes.
  EXPECT_EQ(PictureForURL(&Cache, "res://P0"), p[0]);
  EXPECT_FALSE(p[0]->PixelsDropped());
  EXPECT_TRUE(p[1]->PixelsDropped());
  EXPECT_FALSE(p[2]->PixelsDropped());
  EXPECT_EQ(Cache.PixelBytes(), 3 * one);

  // Asked for its sizes only, a dropped picture stays dropped, undecoded.
  const int calls = services.Decoder->Calls;
  EXPECT_EQ(PictureForURL(&Cache, "res://P1", false), p[1]);
  EXPECT_TRUE(p[1]->PixelsDropped());
  EXPECT_EQ(p[1]->GetWidth(), 16);
  EXPECT_EQ(services.Decoder->Calls, calls);

  // One picture alone over the budget is kept while it is the one asked for.
  Cache.SetPixelBudget(one / 2);
  EXPECT_EQ(Cache.PixelBytes(), 0u);
  PictureForURL(&Cache, "res://P3");
  EXPECT_FALSE(p[3]->PixelsDropped());
  EXPECT_EQ(Cache.PixelBytes(), one);
  PictureForURL(&Cache, "res://P2");
  EXPECT_TRUE(p[3]->PixelsDropped());
  EXPECT_EQ(Cache.PixelBytes(), one);
  Cache.FreePictures();
  EXPECT_EQ(Cache.PixelBytes(), 0u);

  // A picture first met by a measuring request, past the budget, drops its
  // own pixels rather than those of the pictures drawn.
  Cache.SetPixelBudget(2 * one);
  TWebPicture *drawn0 = PictureForURL(&Cache, "res://P0");
  TWebPicture *drawn1 = PictureForURL(&Cache, "res://P1");
  TWebPicture *measured = PictureForURL(&Cache, "res://P2", false);
  EXPECT_TRUE(measured->PixelsDropped());
  EXPECT_EQ(measured->GetWidth(), 16);
  EXPECT_FALSE(drawn0->PixelsDropped());
  EXPECT_FALSE(drawn1->PixelsDropped());
  EXPECT_EQ(Cache.PixelBytes(), 2 * one);
}

TEST_F(PictureCacheTest, IndexOutsideTheListIsTheListIndexError) {
  PictureForURL(&Cache, "res://TESTBMP");
  EXPECT_EQ(Message([&] { Cache.GetPicture(1); }), "List index out of bounds (1)");
  EXPECT_EQ(Message([&] { Cache.GetPicture(-1); }), "List index out of bounds (-1)");
  EXPECT_THROW(Cache.GetPicture(1), EListError);
}

// ---- Image lists and bitmaps ----

TEST(ImageListTest, MaskedPixelsAreTransparentOrTheBackgroundColour) {
  TImageList list(2, 2);
  TPixmap image(2, 2, 0xFFFF0000u);
  image.At(1, 1) = 0x00000000u; // alpha below 128: masked
  EXPECT_EQ(list.Add(image), 0);
  TPixmap keyed(2, 2, 0xFF00FF00u);
  keyed.At(0, 0) = 0xFFFF00FFu;
  EXPECT_EQ(list.AddMasked(keyed, 0xFF00FF), 1);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Mask(1), (std::vector<bool>{true, false, false, false}));

  TPixelDevice device;
  TCanvas canvas(device);
  list.Draw(canvas, 5, 6, 0, dsTransparent);
  list.SetBkColor(clWhite);
  list.Draw(canvas, 5, 6, 0, dsNormal);
  list.Draw(canvas, 5, 6, 1); // the list's own style: normal
  list.Draw(canvas, 5, 6, 2); // outside the list: nothing
  list.Draw(canvas, 5, 6, -1);
  ASSERT_EQ(device.Drawn.size(), 3u);
  EXPECT_EQ(ImageOps(device.Trace)[0].R, (TRect{5, 6, 7, 8}));
  EXPECT_EQ(device.Drawn[0].At(0, 0), 0xFFFF0000u);
  EXPECT_EQ(device.Drawn[0].At(1, 1) >> 24, 0u);
  EXPECT_EQ(device.Drawn[1].At(1, 1), 0xFFFFFFFFu);
  EXPECT_EQ(device.Drawn[2].At(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(device.Drawn[2].At(1, 0), 0xFF00FF00u);
}

TEST(ImageListTest, ObserversAndFreeNotificationHearOfTheEnd) {
  struct TWatcher : TComponent {
    int Removed = 0;
    void Notification(TComponent *c, TOperation op) override {
      if (op == opRemove)
        ++Removed;
      TComponent::Notification(c, op);
    }
  } watcher;
  std::vector<TImageListEvent> events;
  {
    TImageList list(16, 16);
    list.FreeNotification(&watcher);
    const int id = list.AddObserver([&](TImageList &, TImageListEvent e) { events.push_back(e); });
    list.Add(TPixmap(16, 16));
    const int gone = list.AddObserver([&](TImageList &, TImageListEvent) { ADD_FAILURE(); });
    list.RemoveObserver(gone);
    (void)id;
  }
  EXPECT_EQ(events, (std::vector<TImageListEvent>{TImageListEvent::Changed, TImageListEvent::Destroying}));
  EXPECT_EQ(watcher.Removed, 1);
}

TEST(BitmapTest, SizesStartWhiteAndStreamRoundTrips) {
  TBitmap b(3, 2);
  EXPECT_EQ(b.Pixmap().At(2, 1), 0xFFFFFFFFu);
  b.Pixmap().At(0, 0) = 0xFF123456u;
  TMemoryStream s;
  b.SaveToStream(&s);
  TBitmap c;
  s.SetPosition(0);
  c.LoadFromStream(&s);
  EXPECT_EQ(c.GetWidth(), 3);
  EXPECT_EQ(c.Pixmap().Pixels, b.Pixmap().Pixels);
  TMemoryStream lying;
  lying.WriteBuffer("VPXM\xff\xff\x00\x00\xff\xff\x00\x00", 12);
  lying.SetPosition(0);
  EXPECT_EQ(Message([&] { c.LoadFromStream(&lying); }), "Bitmap image is not valid");
  EXPECT_EQ(c.GetWidth(), 3);
}

} // namespace
} // namespace vesket
