/*
 * Turns the tool's command-line arguments into a TToolOptions and produces its help and version
 * text. One option table, built once, drives both parsing and help: ParseArguments looks each
 * argument up by name and hands its value to that entry's Apply, and HelpText prints the same
 * entries in the same order. Every bad input ends in a TUsageError whose message quotes the value
 * through Shown. Checks that involve two options, such as --png or --bounds against the device,
 * run only after all arguments are applied, so options may come in any order.
 */
#include "tools/render/options.h"

#include "vesket/engine/attributes.h"
#include "vesket/version.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string_view>

namespace vesket::render {

namespace {

// A value as it may be shown in a one-line message.
std::string Shown(const std::string &value) {
  // Only the first 80 bytes are kept, control bytes and DEL become '?' so the message stays on one
  // line, and "..." marks a cut: a 100-byte value shows 80 bytes and then "...".
  std::string out;
  for (char c : value.substr(0, 80))
    out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
  if (value.size() > 80)
    out += "...";
  return out;
}

// Always throws, so callers carry on after it as if the value were good, and lambdas need no
// return path after it.
[[noreturn]] void BadValue(std::string_view option, const std::string &value, std::string_view expected) {
  throw TUsageError(std::string(option) + ": bad value \"" + Shown(value) + "\" (expected " + std::string(expected) +
                    ")");
}

// Accepts only a whole text that is a decimal int: "12" gives 12, while "", "12a" and a value out
// of int range give false. front() below needs a non-empty text, hence the first check.
bool ReadInt(std::string_view text, int &out) {
  if (text.empty())
    return false;
  // std::from_chars takes a leading '-' but not '+', so the plus is stripped here; a lone "+" then
  // leaves an empty text, which from_chars refuses.
  if (text.front() == '+')
    text.remove_prefix(1);
  const char *end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  // Both tests are needed, because from_chars stops at the first non-digit and reports success for
  // "12a".
  return ec == std::errc() && ptr == end;
}

// Keeps empty parts: "1,,2" gives three parts, "" gives one empty part and "a," ends with an empty
// one. The parts view into text, so text must outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos)
      return parts;
    start = at + 1;
  }
}

int ParseInt(std::string_view option, const std::string &value) {
  int n = 0;
  if (!ReadInt(value, n))
    BadValue(option, value, "an integer");
  return n;
}

// count integers separated by commas.
std::vector<int> ParseInts(std::string_view option, const std::string &value, std::size_t count,
                           std::string_view expected) {
  const std::vector<std::string_view> parts = Split(value, ',');
  std::vector<int> numbers(parts.size());
  // Split always gives at least one part, so too few or too many values fail here, e.g. "1,2,3"
  // for the four of --bounds, while an empty part as in "1,,3,4" fails ReadInt.
  if (parts.size() != count)
    BadValue(option, value, expected);
  for (std::size_t i = 0; i < count; ++i)
    if (!ReadInt(parts[i], numbers[i]))
      BadValue(option, value, expected);
  return numbers;
}

// Changes ASCII letters only; every other byte, including non-ASCII ones, passes through
// unchanged.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char &c : out)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// One row of the option table. An empty Value marks a flag, which refuses "=VALUE" and gets an
// empty string; otherwise Value is the placeholder shown in the help and in the needs-a-value
// message.
struct TOption {
  std::string_view Name;
  std::string_view Value; // empty for a flag
  std::string_view Help;
  std::function<void(TToolOptions &, const std::string &)> Apply;
};

// Replaces ParseColor's bare "bad colour" with a message naming the option and the forms it
// accepts.
TColor ColorOption(std::string_view option, const std::string &value, bool allowNone) {
  try {
    return ParseColor(value, allowNone);
  } catch (const TUsageError &) {
    BadValue(option, value,
             allowNone ? "#RRGGBB, a colour name such as clRed, or clNone" : "#RRGGBB or a colour name such as clRed");
  }
}

// Built on first use and kept afterwards; its order is the order of the help. An option given
// twice is applied twice, and the last call wins.
const std::vector<TOption> &Options() {
  static const std::vector<TOption> options = {
      {"--size", "WxH", "layout rectangle 0,0,W,H and a W x H image (default 400x300; 1 to 16384 each)",
       [](TToolOptions &o, const std::string &v) {
         const std::string lower = Lower(v); // the parts below view into it
         const std::vector<std::string_view> parts = Split(lower, 'x');
         int w = 0, h = 0;
         // The product is taken in long long so it cannot overflow int; it catches sides that pass
         // one by one but whose area is too large, e.g. 16384x16384 against the 67108864 pixels
         // that the message names.
         if (parts.size() != 2 || !ReadInt(parts[0], w) || !ReadInt(parts[1], h) || w < 1 || h < 1 ||
             w > MaxImageSide || h > MaxImageSide || static_cast<long long>(w) * h > MaxImagePixels)
           BadValue("--size", v, "WxH with W and H from 1 to 16384, at most 67108864 pixels");
         o.Bounds = Rect(0, 0, w, h);
         // Clearing BoundsGiven means that whichever of --size and --bounds comes last decides the
         // rectangle and how the qt image is sized.
         o.BoundsGiven = false;
       }},
      {"--bounds", "L,T,R,B",
       "layout rectangle; the qt device draws into an R x B image, so R and B must then be 1 to 16384",
       [](TToolOptions &o, const std::string &v) {
         // Any four integers pass here, even negative ones; the qt limits are checked at the end
         // of ParseArguments, since --device may come later.
         const std::vector<int> n = ParseInts("--bounds", v, 4, "four integers L,T,R,B");
         o.Bounds = Rect(n[0], n[1], n[2], n[3]);
         o.BoundsGiven = true;
       }},
      {"--font", "NAME,SIZE[,STYLE...]",
       "canvas font: face, size in points, then any of bold, italic, underline, strikeout (default \"Tahoma,9\")",
       [](TToolOptions &o, const std::string &v) {
         const char *expected = "NAME,SIZE[,bold][,italic][,underline][,strikeout]";
         // Split at commas, so a face name cannot contain a comma itself.
         const std::vector<std::string_view> parts = Split(v, ',');
         int size = 0;
         if (parts.size() < 2 || parts[0].empty() || !ReadInt(parts[1], size))
           BadValue("--font", v, expected);
         TFontStyles style = 0;
         // Style words match in any case and may repeat: "Arial,10,Bold,bold,ITALIC" gives bold
         // and italic.
         for (std::size_t i = 2; i < parts.size(); ++i) {
           const std::string word = Lower(parts[i]);
           if (word == "bold")
             style |= fsBold;
           else if (word == "italic")
             style |= fsItalic;
           else if (word == "underline")
             style |= fsUnderline;
           else if (word == "strikeout")
             style |= fsStrikeOut;
           else
             BadValue("--font", v, expected);
         }
         o.FontName = std::string(parts[0]);
         o.FontSize = size;
         o.FontStyle = style;
       }},
      {"--color", "C", "canvas font colour (default clWindowText)",
       [](TToolOptions &o, const std::string &v) { o.FontColor = ColorOption("--color", v, false); }},
      {"--background", "C", "canvas brush colour on entry; the image is filled with it first (default clWindow)",
       [](TToolOptions &o, const std::string &v) { o.Background = ColorOption("--background", v, false); }},
      {"--probe", "X,Y", "probe point HitX,HitY (default -1,-1)",
       [](TToolOptions &o, const std::string &v) {
         // Negative values parse, so "--probe -1,-1" works: as the next argument, "-1,-1" is taken
         // as the value even though it starts with '-'.
         const std::vector<int> n = ParseInts("--probe", v, 2, "two integers X,Y");
         o.Render.HitX = n[0];
         o.Render.HitY = n[1];
       }},
      {"--probe-only", "", "ProbeOnly: the drawing pass only probes, nothing is drawn",
       [](TToolOptions &o, const std::string &) { o.Render.ProbeOnly = true; }},
      {"--size-only", "", "SizeOnly: measure the whole markup, draw nothing",
       [](TToolOptions &o, const std::string &) { o.Render.SizeOnly = true; }},
      {"--focused", "N", "FocusedIndex: anchor with a focus rectangle, from 0 (default -1, none)",
       [](TToolOptions &o, const std::string &v) { o.Render.FocusedIndex = ParseInt("--focused", v); }},
      {"--hover", "N", "HoverIndex: hovered anchor, from 1 (default -1, none)",
       [](TToolOptions &o, const std::string &v) { o.Render.HoverIndex = ParseInt("--hover", v); }},
      {"--hover-only", "", "HoverOnly: only anchor --hover gets the hover look",
       [](TToolOptions &o, const std::string &) { o.Render.HoverOnly = true; }},
      {"--keep-colors", "", "KeepColors: the markup's own colours are not applied",
       [](TToolOptions &o, const std::string &) { o.Render.KeepColors = true; }},
      {"--blink-visible", "", "BlinkVisible: text inside BLINK is shown",
       [](TToolOptions &o, const std::string &) { o.Render.BlinkVisible = true; }},
      {"--scale-images", "F", "ScaleImages on with ImageScale F (default off, 1.0)",
       [](TToolOptions &o, const std::string &v) {
         char *end = nullptr;
         const double f = std::strtod(v.c_str(), &end);
         // strtod on "" parses nothing and leaves end at the start, which is then also the end, so
         // an empty value needs its own test; isfinite refuses "inf" and "nan", which strtod
         // accepts, and "1.5x" fails because end stops at the x.
         if (v.empty() || end != v.c_str() + v.size() || !std::isfinite(f))
           BadValue("--scale-images", v, "a number");
         o.Render.ScaleImages = true;
         o.Render.ImageScale = f;
       }},
      {"--images", "DIR",
       "an image list for idx: sources: the pictures of DIR sorted by name, all of the first one's size",
       [](TToolOptions &o, const std::string &v) {
         // An empty value can come only from "--images=" or from an empty next argument, and it is
         // refused.
         if (v.empty())
           BadValue("--images", v, "a folder");
         o.ImagesDir = v;
       }},
      {"--resources", "DIR",
       "raw-data resources for res:// pictures: each file of DIR, named by its file name without extension, "
       "upper-cased",
       [](TToolOptions &o, const std::string &v) {
         if (v.empty())
           BadValue("--resources", v, "a folder");
         o.ResourcesDir = v;
       }},
      {"--url-color", "C", "URLColor, the colour of anchor text (default clBlue)",
       [](TToolOptions &o, const std::string &v) { o.Render.URLColor = ColorOption("--url-color", v, false); }},
      {"--hover-color", "C", "HoverColor, background of the hover look (default clNone)",
       [](TToolOptions &o, const std::string &v) { o.Render.HoverColor = ColorOption("--hover-color", v, true); }},
      {"--hover-font-color", "C", "HoverFontColor, font colour of the hover look (default clNone)",
       [](TToolOptions &o, const std::string &v) {
         o.Render.HoverFontColor = ColorOption("--hover-font-color", v, true);
       }},
      {"--shadow-color", "C", "ShadowColor (default clGray)",
       [](TToolOptions &o, const std::string &v) { o.Render.ShadowColor = ColorOption("--shadow-color", v, false); }},
      {"--shadow-offset", "N", "ShadowOffset in pixels (default 2)",
       [](TToolOptions &o, const std::string &v) { o.Render.ShadowOffset = ParseInt("--shadow-offset", v); }},
      {"--hit-href", "TEXT", "the caller's HitHref before the call (default empty)",
       [](TToolOptions &o, const std::string &v) { o.Render.HitHref = v; }},
      {"--hit-rect", "L,T,R,B", "the caller's HitRect before the call (default 0,0,0,0)",
       [](TToolOptions &o, const std::string &v) {
         const std::vector<int> n = ParseInts("--hit-rect", v, 4, "four integers L,T,R,B");
         o.Render.HitRect = Rect(n[0], n[1], n[2], n[3]);
       }},
      {"--device", "qt|fixed", "qt draws with Qt and real fonts (default); fixed uses the fixed metrics, no pixels",
       [](TToolOptions &o, const std::string &v) {
         const std::string d = Lower(v);
         if (d == "qt")
           o.Device = TDeviceKind::Qt;
         else if (d == "fixed")
           o.Device = TDeviceKind::Fixed;
         else
           BadValue("--device", v, "qt or fixed");
       }},
      {"--png", "FILE", "write the drawing as a PNG (qt device only)",
       [](TToolOptions &o, const std::string &v) {
         // Whether the device allows --png is checked only after all options are read.
         if (v.empty())
           BadValue("--png", v, "a file name");
         o.PngFile = v;
       }},
      {"--json", "", "print the outputs of the call as one JSON object",
       [](TToolOptions &o, const std::string &) { o.Json = true; }},
      {"--trace", "", "print every device operation as one JSON object a line",
       [](TToolOptions &o, const std::string &) { o.Trace = true; }},
      {"--verbose", "",
       "also show Qt's font warnings on standard error (faces without a script's tables, ...); so does "
       "VESKET_VERBOSE=1",
       [](TToolOptions &o, const std::string &) { o.Verbose = true; }},
      {"--help", "", "show this help and exit", [](TToolOptions &o, const std::string &) { o.Help = true; }},
      {"--version", "", "print the version of vesket-render and of the library, and exit",
       [](TToolOptions &o, const std::string &) { o.Version = true; }},
  };
  return options;
}

// Exact, case-sensitive match on the whole name, by a linear scan; nullptr means the option is
// unknown.
const TOption *FindOption(std::string_view name) {
  for (const TOption &option : Options())
    if (option.Name == name)
      return &option;
  return nullptr;
}

} // namespace

TColor ParseColor(const std::string &value, bool allowNone) {
  // Only seven characters that start with '#' take the hex path; "#FFF" falls through to the name
  // lookup.
  if (value.size() == 7 && value[0] == '#') {
    // Six hex digits in either case build 0xRRGGBB: "#FF8000" gives 0xFF8000, which the swap below
    // turns into 0x0080FF.
    TColor rgb = 0;
    for (std::size_t i = 1; i < 7; ++i) {
      const char c = value[i];
      int digit = -1;
      if (c >= '0' && c <= '9')
        digit = c - '0';
      else if (c >= 'a' && c <= 'f')
        digit = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F')
        digit = c - 'A' + 10;
      if (digit < 0)
        throw TUsageError("bad colour");
      rgb = rgb << 4 | static_cast<TColor>(digit);
    }
    // #RRGGBB reads red first; a colour keeps red in its low byte.
    return (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
  }
  const std::string name = Lower(value);
  // Without allowNone, "clNone" goes to the name lookup like any other name.
  if (allowNone && name == "clnone")
    return clNone;
  const TColor color = ColorFromName(name);
  // Black is the answer for an unknown name too; only "clblack" means it.
  if (color == 0 && name != "clblack")
    throw TUsageError("bad colour");
  return color;
}

// Arguments are applied left to right as they are read, so a later option overrides an earlier one
// of the same kind.
TToolOptions ParseArguments(const std::vector<std::string> &args) {
  TToolOptions o;
  bool inputGiven = false;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string &arg = args[i];
    // Anything after "--", a lone "-", an empty argument or one without a leading '-' is the
    // input; a second one is refused, so "a.txt b.txt" fails.
    if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
      if (inputGiven)
        throw TUsageError("only one input file may be given (\"" + Shown(o.InputFile) + "\", then \"" + Shown(arg) +
                          "\")");
      o.InputFile = arg;
      inputGiven = true;
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    std::string name = arg;
    std::optional<std::string> value;
    // The "=" form works only on long options: "--size=10x20" splits, while "-h=x" stays one name
    // and is reported as unknown. The value may be empty, as in "--png=".
    if (const std::size_t eq = arg.find('='); eq != std::string::npos && arg.rfind("--", 0) == 0) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
    if (name == "-h")
      name = "--help";
    const TOption *option = FindOption(name);
    if (!option)
      throw TUsageError("unknown option " + Shown(name) + " (see --help)");
    // A flag given with "=" fails even with an empty value, since "--json=" still sets value.
    if (option->Value.empty()) {
      if (value)
        throw TUsageError(std::string(option->Name) + " takes no value");
      option->Apply(o, std::string());
      continue;
    }
    // Without "=", the next argument is the value whatever it looks like, so "--hit-href --x" sets
    // the text "--x"; the index then steps past it.
    if (!value) {
      if (i + 1 >= args.size())
        throw TUsageError(std::string(option->Name) + " needs a value (" + std::string(option->Value) + ")");
      value = args[++i];
    }
    option->Apply(o, *value);
  }
  if (o.Help || o.Version)
    return o;
  if (o.Device == TDeviceKind::Fixed && !o.PngFile.empty())
    throw TUsageError("--png needs --device qt: the fixed device measures and records but draws no pixels");
  // The image is R x B, so only Right and Bottom are limited, and Left and Top may be anything.
  if (o.Device == TDeviceKind::Qt && o.BoundsGiven) {
    const TRect &b = o.Bounds;
    if (b.Right < 1 || b.Bottom < 1 || b.Right > MaxImageSide || b.Bottom > MaxImageSide ||
        static_cast<long long>(b.Right) * b.Bottom > MaxImagePixels)
      throw TUsageError("--bounds: the qt device draws into an R x B image, so R and B must be 1 to 16384 (at "
                        "most 67108864 pixels); use --device fixed for other rectangles");
  }
  return o;
}

std::string HelpText() {
  std::string text = "Usage: vesket-render [OPTION]... [FILE]\n"
                     "Lays out Vesket markup from FILE (standard input when FILE is absent or \"-\")\n"
                     "with RenderMarkup, and writes the drawing as a PNG, the call's outputs as JSON\n"
                     "and the device operations as a trace. The input's lines are joined without\n"
                     "separator, as the label joins its lines: every CR and LF byte is dropped.\n"
                     "\n"
                     "Options (a value may also be given as --option=VALUE):\n";
  // Each option on its own line, its help wrapped beside it at 79 columns.
  constexpr std::size_t column = 30, width = 79;
  for (const TOption &option : Options()) {
    std::string line = "  ";
    line += option.Name;
    if (!option.Value.empty()) {
      line += ' ';
      line += option.Value;
    }
    // The name and placeholder must leave one blank before the column, so 29 characters still fit:
    // "  --font NAME,SIZE[,STYLE...]" is 29 long and keeps its help beside it. A longer one gets a
    // line of its own, and the help starts on the next line, padded to the column.
    if (line.size() + 1 > column) {
      text += line + "\n";
      line.clear();
    }
    line.resize(column, ' ');
    // The first word of each line is always placed, without a blank before it, even if it alone
    // goes past 79 columns, so a long word cannot loop forever.
    bool first = true;
    for (std::string_view word : Split(option.Help, ' ')) {
      // A further word goes on only if the line, a blank and the word stay within 79 columns;
      // otherwise the line is flushed and a new one starts at the column.
      if (!first && line.size() + 1 + word.size() > width) {
        text += line + "\n";
        line.assign(column, ' ');
        first = true;
      }
      if (!first)
        line += ' ';
      line += word;
      first = false;
    }
    text += line + "\n";
  }
  text += "\n"
          "C, a colour, is #RRGGBB or a name of the markup's colour table in any case:\n"
          "clRed, clblack, clWindow, clBtnFace, clInfoBk, ... (16 basic colours and the\n"
          "system colours, which resolve to the standard scheme). --hover-color and\n"
          "--hover-font-color also take clNone.\n"
          "\n"
          "Output. With none of --png, --json and --trace, --json is implied. The trace\n"
          "comes first, then the JSON object, on standard output:\n"
          "  {\"result\":bool,\"hitHref\":str,\"plainText\":str,\"focusedHref\":str,\n"
          "   \"extentX\":int,\"extentY\":int,\"linkCount\":int,\"hitIndex\":int,\n"
          "   \"hitRect\":[l,t,r,b]}\n"
          "Trace lines, one per device operation in order (measuring is not traced):\n"
          "  {\"op\":\"text\",\"x\":..,\"y\":..,\"w\":..,\"h\":..,\"text\":..,\"font\":..,\n"
          "   \"size\":..,\"style\":\"BIUS\",\"color\":\"#RRGGBB\",\"bg\":\"#RRGGBB\"|null,\n"
          "   \"angle\":..}     x, y: top-left of the text cell; size in points; style\n"
          "                  the letters of bold, italic, underline, strikeout; angle\n"
          "                  in degrees, counter-clockwise\n"
          "  {\"op\":\"rect\",\"rect\":[l,t,r,b],\"pen\":..|null,\"penWidth\":..,\"brush\":..|null}\n"
          "  {\"op\":\"line\",\"from\":[x,y],\"to\":[x,y],\"color\":..,\"width\":..}\n"
          "  {\"op\":\"focus\",\"rect\":[l,t,r,b]}\n"
          "  {\"op\":\"image\",\"rect\":[l,t,r,b],\"source\":..}\n"
          "  {\"op\":\"tile\",\"rect\":[l,t,r,b],\"source\":..,\"tile\":[w,h],\"origin\":[x,y]}\n"
          "                  rect filled with copies of the picture, each w x h, one\n"
          "                  at origin (a tiled background)\n"
          "  {\"op\":\"clip\",\"rect\":[l,t,r,b]|null}\n"
          "Colours in the trace are resolved to #RRGGBB.\n"
          "\n"
          "Devices. qt draws with Qt into an image of --size (of R x B for --bounds)\n"
          "filled with the background, after registering the fonts-wine faces (Tahoma,\n"
          "MS Sans Serif, ...) when they are installed; characters the face lacks come\n"
          "from a fallback face, and Qt's font warnings are shown only with --verbose or\n"
          "VESKET_VERBOSE=1. fixed uses exact metrics whatever the fonts (Tahoma 9: 12\n"
          "pixels high, lines 15 high, 6 pixels a character) and draws nothing.\n"
          "\n"
          "Exit status: 0 done; 1 the input could not be read, or the PNG not written;\n"
          "2 a bad option or value (a one-line message on standard error names it).\n";
  return text;
}

// The version macro is joined by adjacent-literal concatenation, so it must expand to a string
// literal.
std::string VersionText() { return "vesket-render (Vesket) " VESKET_VERSION_STRING "\n"; }

} // namespace vesket::render
