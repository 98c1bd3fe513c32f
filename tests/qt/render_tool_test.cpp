// vesket-render run as users and scripts run it: exact outputs on the fixed
// device, trace lines, PNG files, input joining and the exit statuses.

#include <QColor>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Result of one run of the tool; Status stays -1 unless the process exited normally, so a crash
// can never pass for the statuses 0, 1 or 2 the tests expect.
struct TRun {
  int Status = -1;
  std::string Out;
  std::string Err;
};

// Starts the executable whose path is built in as VESKET_RENDER_EXE, feeds it the input on
// standard input and collects both streams after it ends; start and finish failures are EXPECTs,
// not ASSERTs, so the run still returns whatever was captured and the caller's checks name the
// case.
TRun RunTool(const QStringList &args, const QByteArray &input = {}) {
  QProcess process;
  process.start(QString::fromUtf8(VESKET_RENDER_EXE), args);
  EXPECT_TRUE(process.waitForStarted(30000)) << "cannot start " << VESKET_RENDER_EXE;
  process.write(input);
  // Closing standard input gives the tool end of file; a tool reading markup from standard input
  // would otherwise wait until the 60-second limit.
  process.closeWriteChannel();
  EXPECT_TRUE(process.waitForFinished(60000));
  TRun run;
  // A crash is reported as an abnormal exit, whose exit code means nothing, hence -1.
  run.Status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.Out = process.readAllStandardOutput().toStdString();
  run.Err = process.readAllStandardError().toStdString();
  return run;
}

// Splits on '\n' without keeping terminators, and a final newline adds no empty line: "a\nb\n"
// gives {"a", "b"} (the second find returns 3, start becomes 4 == size), "a\n\nb" gives {"a", "",
// "b"} and "" gives none.
std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    // For the last piece end is npos, so end - start is huge and substr clamps it to the rest of
    // the text.
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos)
      break;
    start = end + 1;
  }
  return lines;
}

// A parse error or a non-object is recorded as a failure naming the line, but an empty object is
// still returned, so the caller's field checks fail instead of crashing.
QJsonObject ParseObject(const std::string &line) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << line;
  EXPECT_TRUE(doc.isObject()) << line;
  return doc.object();
}

// Whole lines are compared byte for byte, so key order, spacing and escaping are part of the
// contract. At 6 pixels a character, "Hello world & more" is 18 characters and gives extentX 108,
// and "text" gives 24.
TEST(RenderTool, JsonOnTheFixedDeviceHasTheExactOutputs) {
  // Tahoma 9 on the fixed device: 12 pixels, lines 15 high, 6 pixels a character.
  struct TCase {
    const char *Name;
    QStringList Args;
    QByteArray Markup;
    std::string Json;
  };
  // Worked values: wrapping "aaa bbb" makes two lines, extentY 30 = 2 × 15, with extentX 18 for
  // three characters. Empty markup still has one line's height, 15. In 40x20 only "aaa bbb " is
  // laid out, while --size-only measures all four lines, 60 = 4 × 15.
  const TCase cases[] = {
      {"words and an entity",
       {"--size", "200x100"},
       "Hello world &amp; more",
       R"({"result":false,"hitHref":"","plainText":"Hello world & more","focusedHref":"","extentX":108,)"
       R"("extentY":15,"linkCount":0,"hitIndex":-1,"hitRect":[0,0,0,0]})"},
      // The line must stay narrower than W = 43 - 1: "aaa bbb" is exactly W.
      {"wrap at exactly W",
       {"--size", "43x100"},
       "aaa bbb",
       R"({"result":false,"hitHref":"","plainText":"aaa bbb","focusedHref":"","extentX":18,)"
       R"("extentY":30,"linkCount":0,"hitIndex":-1,"hitRect":[0,0,0,0]})"},
      {"bold canvas font of 10 points",
       {"--font", "Tahoma,10,bold"},
       "ab",
       R"({"result":false,"hitHref":"","plainText":"ab","focusedHref":"","extentX":16,)"
       R"("extentY":16,"linkCount":0,"hitIndex":-1,"hitRect":[0,0,0,0]})"},
      {"caller's hit values stay without a hit",
       {"--hit-href", "kept \"q\"", "--hit-rect", "1,2,3,4"},
       "text",
       R"({"result":false,"hitHref":"kept \"q\"","plainText":"text","focusedHref":"","extentX":24,)"
       R"("extentY":15,"linkCount":0,"hitIndex":-1,"hitRect":[1,2,3,4]})"},
      {"empty markup",
       {},
       "",
       R"({"result":false,"hitHref":"","plainText":"","focusedHref":"","extentX":0,)"
       R"("extentY":15,"linkCount":0,"hitIndex":-1,"hitRect":[0,0,0,0]})"},
      // Four lines in a rectangle 20 high: layout stops after the second line,
      // unless only the size is wanted.
      {"bounds stop the layout",
       {"--size", "40x20"},
       "aaa bbb ccc ddd",
       R"({"result":false,"hitHref":"","plainText":"aaa bbb ","focusedHref":"","extentX":18,)"
       R"("extentY":30,"linkCount":0,"hitIndex":-1,"hitRect":[0,0,0,0]})"},
      {"size only measures everything",
       {"--size", "40x20", "--size-only"},
       "aaa bbb ccc ddd",
       R"({"result":false,"hitHref":"","plainText":"aaa bbb ccc ddd","focusedHref":"","extentX":18,)"
       R"("extentY":60,"linkCount":0,"hitIndex":-1,"hitRect":[0,0,0,0]})"},
  };
  // Every case adds the fixed device and --json, so the single JSON line is the whole standard
  // output and nothing may reach standard error.
  for (const TCase &c : cases) {
    QStringList args = c.Args;
    args << "--device"
         << "fixed"
         << "--json";
    const TRun run = RunTool(args, c.Markup);
    EXPECT_EQ(run.Status, 0) << c.Name << ": " << run.Err;
    // The output must be exactly one line ending in a newline.
    EXPECT_EQ(run.Out, c.Json + "\n") << c.Name;
    EXPECT_EQ(run.Err, "") << c.Name;
  }
}

// With --trace each drawn piece comes out as its own JSON line in drawing order, before the
// result. The bounds start at x 10, and the first word is drawn at 11: "Hello " with its space is
// 6 × 6 = 36 wide, so "world" starts at 11 + 36 = 47, and extentX is 11 characters × 6 = 66.
TEST(RenderTool, TraceLinesAreJsonObjectsInDrawingOrder) {
  const TRun run = RunTool({"--device", "fixed", "--bounds", "10,20,200,100", "--color", "CLRED", "--trace", "--json"},
                           "Hello world");
  ASSERT_EQ(run.Status, 0) << run.Err;
  const std::vector<std::string> lines = Lines(run.Out);
  ASSERT_EQ(lines.size(), 3u) << run.Out;
  // The first line is compared exactly: CLRED comes out as "#FF0000" and, without a background, bg
  // is JSON null.
  EXPECT_EQ(lines[0], R"({"op":"text","x":11,"y":20,"w":36,"h":15,"text":"Hello ","font":"Tahoma","size":9,)"
                      R"("style":"","color":"#FF0000","bg":null,"angle":0})");
  const QJsonObject second = ParseObject(lines[1]);
  EXPECT_EQ(second["op"].toString(), "text");
  EXPECT_EQ(second["x"].toInt(), 47);
  EXPECT_EQ(second["text"].toString(), "world");
  EXPECT_TRUE(second["bg"].isNull());
  // The result object comes last.
  EXPECT_EQ(ParseObject(lines[2])["extentX"].toInt(), 66);
}

// On the Qt device the widths come from the real font, so only relations are checked: each piece
// starts where the previous one ended, the style letters follow the italic and underline font
// options, and the colour is the default black.
TEST(RenderTool, TraceOfTheQtDeviceCarriesItsMetrics) {
  const TRun run =
      RunTool({"--trace", "--background", "#102030", "--font", "Tahoma,9,italic,underline"}, "Qt <#1> words");
  ASSERT_EQ(run.Status, 0) << run.Err;
  const std::vector<std::string> lines = Lines(run.Out);
  ASSERT_EQ(lines.size(), 3u) << run.Out;
  // Without bounds the first piece starts at x 1, the same one-pixel inset the fixed device shows
  // at 11 with bounds starting at 10.
  int x = 1;
  const char *texts[] = {"Qt ", "#1 ", "words"};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const QJsonObject op = ParseObject(lines[i]);
    EXPECT_EQ(op["op"].toString(), "text");
    EXPECT_EQ(op["text"].toString().toStdString(), texts[i]);
    EXPECT_EQ(op["x"].toInt(), x) << "words follow each other";
    EXPECT_EQ(op["y"].toInt(), 0);
    EXPECT_GE(op["h"].toInt(), 14); // Tahoma's cell at 12 pixels
    EXPECT_GT(op["w"].toInt(), 0);
    EXPECT_EQ(op["style"].toString(), "IU");
    EXPECT_EQ(op["size"].toInt(), 9);
    EXPECT_EQ(op["color"].toString(), "#000000");
    x += op["w"].toInt();
  }
}

// Each bad option must exit with 2 and print nothing on standard output. Standard error must hold
// the option's name and exactly one line. The last case names the second input file, since only
// one input is taken.
TEST(RenderTool, BadOptionsExitTwoWithOneLineNamingThem) {
  struct TCase {
    QStringList Args;
    std::string Named;
  };
  const TCase cases[] = {
      {{"--bogus"}, "--bogus"},
      {{"--size", "10"}, "--size"},
      {{"--size", "0x10"}, "--size"},
      {{"--size", "20000x10"}, "--size"},
      {{"--size"}, "--size"},
      {{"--bounds", "1,2,3"}, "--bounds"},
      {{"--bounds", "0,0,100000,10"}, "--bounds"},
      {{"--font", "Tahoma"}, "--font"},
      {{"--font", "Tahoma,9,heavy"}, "--font"},
      {{"--color", "red"}, "--color"},
      {{"--background", "#12345"}, "--background"},
      {{"--url-color", "clNone"}, "--url-color"},
      {{"--probe", "1"}, "--probe"},
      {{"--focused", "x"}, "--focused"},
      {{"--hover", "99999999999"}, "--hover"},
      {{"--scale-images", "nan"}, "--scale-images"},
      {{"--shadow-offset", "2.5"}, "--shadow-offset"},
      {{"--device", "gdi"}, "--device"},
      {{"--device", "fixed", "--png", "out.png"}, "--png"},
      {{"--json=yes"}, "--json"},
      {{"a.html", "b.html"}, "b.html"},
  };
  // "text" is given on standard input so a case the tool wrongly accepted would render and print
  // output, failing the empty-output check.
  for (const TCase &c : cases) {
    const TRun run = RunTool(c.Args, "text");
    const std::string shown = c.Args.join(' ').toStdString();
    EXPECT_EQ(run.Status, 2) << shown;
    EXPECT_EQ(run.Out, "") << shown;
    EXPECT_NE(run.Err.find(c.Named), std::string::npos) << shown << ": " << run.Err;
    // The first newline must be the last character, so the message is one terminated line.
    EXPECT_EQ(run.Err.find('\n'), run.Err.size() - 1) << shown << ": one line expected: " << run.Err;
  }
}

// A missing file and a directory given as input both exit with 1 and name the path on standard
// error, with nothing on standard output.
TEST(RenderTool, UnreadableInputExitsOne) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const QString &input : {dir.filePath("missing.html"), dir.path()}) {
    const TRun run = RunTool({"--device", "fixed", "--json", input});
    EXPECT_EQ(run.Status, 1) << input.toStdString();
    EXPECT_EQ(run.Out, "");
    EXPECT_NE(run.Err.find(input.toStdString()), std::string::npos) << run.Err;
  }
}

TEST(RenderTool, InputLinesAreJoinedWithoutTerminators) {
  // CR LF, LF and a lone CR all end lines; "-" names standard input.
  for (const QStringList &source : {QStringList{}, QStringList{"-"}}) {
    const TRun run = RunTool(source + QStringList{"--device", "fixed", "--json"}, "Hel\r\nlo\nwor\rld\n");
    ASSERT_EQ(run.Status, 0) << run.Err;
    const QJsonObject out = ParseObject(Lines(run.Out).at(0));
    EXPECT_EQ(out["plainText"].toString(), "Helloworld");
    EXPECT_EQ(out["extentX"].toInt(), 60);
  }
  // The same from a file.
  QTemporaryDir dir;
  const QString path = dir.filePath("in.html");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The space in "one two" is the leading space of the second line; the CR LF itself adds nothing.
  file.write("one\r\n two");
  file.close();
  const TRun run = RunTool({"--device", "fixed", "--json", path});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(ParseObject(Lines(run.Out).at(0))["plainText"].toString(), "one two");
}

// The image takes its size from --size, or from the last two numbers of --bounds (5,5,50,60 gives
// 50 × 60). The bottom-right pixel shows the background, and more than 20 pixels differing from it
// count as drawn words.
TEST(RenderTool, PngHasTheSizeGivenAndTheBackground) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  struct TCase {
    QStringList Args;
    QSize Size;
    QColor Background;
  };
  const TCase cases[] = {
      {{"--size", "123x45"}, QSize(123, 45), QColor(255, 255, 255)},
      {{"--bounds", "5,5,50,60", "--background", "#FF8000"}, QSize(50, 60), QColor(255, 128, 0)},
      {{"--size", "64x32", "--background", "clInfoBk"}, QSize(64, 32), QColor(0xFF, 0xFF, 0xE1)},
  };
  for (const TCase &c : cases) {
    const QString png = dir.filePath("out.png");
    // The previous case's file is removed first, so a run that writes nothing cannot pass on a
    // stale image.
    QFile::remove(png);
    const TRun run = RunTool(c.Args + QStringList{"--png", png}, "Ink here");
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "") << "a PNG alone prints nothing";
    const QImage image(png);
    ASSERT_FALSE(image.isNull()) << png.toStdString();
    EXPECT_EQ(image.size(), c.Size);
    EXPECT_EQ(image.pixelColor(c.Size.width() - 1, c.Size.height() - 1), c.Background);
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        ink += image.pixelColor(x, y) != c.Background;
    EXPECT_GT(ink, 20) << "the words were drawn";
  }
}

TEST(RenderTool, UnwritablePngExitsOne) {
  QTemporaryDir dir;
  // The parent directories do not exist, so writing must fail with exit status 1 and a message
  // naming the file.
  const QString png = dir.filePath("no/such/dir/out.png");
  const TRun run = RunTool({"--png", png}, "text");
  EXPECT_EQ(run.Status, 1);
  EXPECT_NE(run.Err.find("out.png"), std::string::npos) << run.Err;
}

// Each name must appear somewhere in the help text on standard output, including the environment
// variable and the exit-status section.
TEST(RenderTool, HelpDocumentsEveryOption) {
  const TRun run = RunTool({"--help"});
  EXPECT_EQ(run.Status, 0);
  for (const char *option :
       {"--size",        "--bounds",           "--font",          "--color",         "--background",
        "--probe",       "--probe-only",       "--size-only",     "--focused",       "--hover",
        "--hover-only",  "--keep-colors",      "--blink-visible", "--scale-images",  "--url-color",
        "--hover-color", "--hover-font-color", "--shadow-color",  "--shadow-offset", "--hit-href",
        "--hit-rect",    "--device",           "--png",           "--json",          "--trace",
        "--images",      "--resources",        "--version",       "--verbose",       "VESKET_VERBOSE",
        "Exit status"})
    EXPECT_NE(run.Out.find(option), std::string::npos) << option;
}

// The second case also names a device and an input file that does not exist, yet exits with 0 and
// nothing on standard error, showing the input is never opened.
TEST(RenderTool, VersionIsTheProjectVersion) {
  // --version wins over every other option and reads no input.
  for (const QStringList &args : {QStringList{"--version"}, QStringList{"--device", "fixed", "--version", "no-such"}}) {
    const TRun run = RunTool(args);
    EXPECT_EQ(run.Status, 0) << args.join(' ').toStdString();
    EXPECT_EQ(run.Out, "vesket-render (Vesket) " VESKET_VERSION "\n");
    EXPECT_EQ(run.Err, "");
  }
}

} // namespace
