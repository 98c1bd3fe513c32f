#pragma once
// The command line of vesket-render: what it accepts, its defaults and its
// help text. Parsing is separate from running so that every check happens
// before any input is read or any picture is drawn.

#include "vesket/engine/engine.h"
#include "vesket/platform/graphics.h"
#include "vesket/platform/types.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vesket::render {

enum class TDeviceKind { Qt, Fixed };

struct TToolOptions {
  // Markup source: a file, or standard input when empty or "-".
  std::string InputFile;

  // Layout rectangle. --size WxH gives 0,0,W,H; --bounds gives it directly.
  TRect Bounds{0, 0, 400, 300};
  bool BoundsGiven = false;

  // The canvas on entry.
  std::string FontName = "Tahoma";
  int FontSize = 9; // points
  TFontStyles FontStyle = 0;
  TColor FontColor = clWindowText;
  TColor Background = clWindow;

  // Every input of RenderMarkup, with the defaults of a label.
  TRenderOptions Render;

  // Output.
  TDeviceKind Device = TDeviceKind::Qt;
  std::string PngFile; // empty: no PNG
  bool Json = false;
  bool Trace = false;
  bool Verbose = false; // Qt's font warnings reach standard error
  bool Help = false;
  bool Version = false;

  // Picture sources: a folder of pictures for "idx:" images (--images) and a
  // folder of raw-data resources for res:// pictures (--resources).
  std::string ImagesDir;
  std::string ResourcesDir;
};

// A bad command line: the message names the option or value.
class TUsageError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Largest image the qt device draws into.
constexpr int MaxImageSide = 16384;
constexpr long long MaxImagePixels = 1LL << 26;

// Parses the arguments after the program name; throws TUsageError.
TToolOptions ParseArguments(const std::vector<std::string> &args);

// A colour value of the command line: #RRGGBB or a name of the colour table,
// compared without regard to case; clNone only where allowNone.
TColor ParseColor(const std::string &value, bool allowNone);

std::string HelpText();

// What --version prints: the program and the Vesket version it was built from.
std::string VersionText();

} // namespace vesket::render
