/*
 * Supplies the shared inputs of the kept-layout tests. OptionsFrom turns an integer of bits into a
 * full set of render options. KeptSetup owns a fixed-device canvas, a two-entry image list, a
 * picture cache and picture services with two named resources. Pieces, RenderSeedMarkups and
 * PiecesWithDictionary supply markup fragments, and markups read from files beside
 * VESKET_FUZZ_REGRESSIONS. Attach only stores the setup's addresses in an options object, so the
 * setup must outlive every use of those options.
 */
#pragma once
// What the kept-layout tests share: the options a call may come with, the
// canvas, image list and pictures a markup is laid out with, and the pieces
// random markup is put together from.

#include "fake_pictures.h"
#include "vesket/engine/engine.h"
#include "vesket/pictures/webpicture_cache.h"
#include "vesket/platform/fixed/fixed_device.h"
#include "vesket/platform/imagelist.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vesket::test {

// The options a probe may come with: every combination of the flags, hover
// and focus on some anchor or none, colours set or not.
inline TRenderOptions OptionsFrom(unsigned bits) {
  TRenderOptions o;
  o.ScaleImages = bits & 1;
  o.KeepColors = bits & 2;
  o.BlinkVisible = bits & 4;
  o.HoverOnly = bits & 8;
  // Bits 4 and 5 give 0 to 3, shifted to -1 to 2. For example, 0x3F5 gives (0x3F % 4) - 1 = 2, and
  // 0 gives -1, which selects no anchor.
  o.HoverIndex = static_cast<int>((bits >> 4) % 4) - 1;
  o.FocusedIndex = static_cast<int>((bits >> 6) % 4) - 1;
  o.HoverColor = (bits & 256) ? clYellow : clNone;
  o.HoverFontColor = (bits & 512) ? clRed : clNone;
  // Bits 10 and 11 give an offset from 0 to 3. Bit 12 below is the highest bit read, so any higher
  // bits of a random value are ignored.
  o.ShadowOffset = static_cast<int>((bits >> 10) % 4);
  o.ImageScale = (bits & 4096) ? 2.5 : 1.0;
  return o;
}

// What a markup is laid out with: the canvas, its image list and pictures.
struct KeptSetup {
  TFixedDevice Device;
  // Device is declared before Canvas, so it is constructed first and already exists when the
  // canvas is given it.
  TCanvas Canvas{Device};
  TImageList Images{16, 16};
  TWebPictureCache Pictures;
  vesket::testing::TPictureServices Services;

  KeptSetup() {
    // Two 16 x 16 entries, so both idx:0 and idx:1 in the markup resolve to an image.
    Images.Add(TPixmap(16, 16, 0xFF00FF00u));
    Images.Add(TPixmap(16, 16, 0xFF00FF00u));
    Services.Resources->Add("PIC", vesket::testing::ReadFileBytes(vesket::testing::DataPath("pattern.bmp"))); // 16 x 16
    // A 20 x 40 picture is taller than it is wide, so a middle-aligned image pushes against line
    // height.
    Services.Resources->Add("TALL", vesket::testing::GifOfSize(20, 40));
  }
  // Only pointers are stored, so the image list and cache must stay alive while these options are
  // used.
  void Attach(TRenderOptions &o) {
    o.Images = &Images;
    o.Pictures = &Pictures;
  }
};

// The pieces random markup is put together from: tags of every kind, broken
// ones among them, words and separators.
inline const std::vector<std::string> &Pieces() {
  // Built once on the first call, then returned by reference on every later call.
  static const std::vector<std::string> pieces = {"word ",
                                                  "longerword ",
                                                  "x",
                                                  " ",
                                                  "<A href=\"a\">",
                                                  "<A href=\"b\">",
                                                  "</A>",
                                                  "<A>",
                                                  "<B>",
                                                  "</B>",
                                                  "<I>",
                                                  "</I>",
                                                  "<U>",
                                                  "</U>",
                                                  "<S>",
                                                  "</S>",
                                                  "<FONT size=\"20\">",
                                                  "<FONT size=\"4\">",
                                                  "<FONT color=\"clRed\">",
                                                  "<FONT bgcolor=\"clLime\">",
                                                  "<FONT face=\"Courier New\">",
                                                  "</FONT>",
                                                  "<BR>",
                                                  "<P align=\"right\">",
                                                  "<P align=\"center\">",
                                                  "<P bgcolor=\"clYellow\">",
                                                  "<P>",
                                                  "</P>",
                                                  "<UL>",
                                                  "<LI>",
                                                  "</UL>",
                                                  "<SUB>",
                                                  "</SUB>",
                                                  "<SUP>",
                                                  "</SUP>",
                                                  "<SHAD>",
                                                  "</SHAD>",
                                                  "<BLINK>",
                                                  "</BLINK>",
                                                  "<R a=\"90\">",
                                                  "</R>",
                                                  "<IND x=\"30\">",
                                                  "<#1>",
                                                  "<#",
                                                  ">",
                                                  "&amp;",
                                                  "&lt;",
                                                  "<HR>",
                                                  "<Q>",
                                                  "\n",
                                                  "<A href=\"c\"",
                                                  "<IMG src=\"idx:0\">",
                                                  "<IMG src=\"res://PIC\" align=\"top\">",
                                                  "<IMG src=\"res://TALL\" align=\"middle\">",
                                                  "<BODY bgcolor=\"clBlue\">",
                                                  "\"",
                                                  "<A href=\"q\" title=\">\""};
  return pieces;
}

// The markup of every render fuzz seed (its 16 bytes of options left out).
inline std::vector<std::string> RenderSeedMarkups() {
  std::vector<std::string> markups;
  // The path is formed by string-literal concatenation with the macro. The iterator throws if the
  // directory is missing, and it visits files in no set order.
  for (const auto &entry : std::filesystem::directory_iterator(VESKET_FUZZ_REGRESSIONS "/../seeds/render")) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Files shorter than 16 bytes are skipped, and a file of exactly 16 bytes yields an empty
    // markup.
    if (bytes.size() >= 16)
      markups.push_back(bytes.substr(16));
  }
  return markups;
}

// The pieces and the fuzzer's markup dictionary.
inline std::vector<std::string> PiecesWithDictionary() {
  std::vector<std::string> pieces = Pieces();
  // A missing dictionary leaves the stream failed, so the loop reads nothing and only Pieces() is
  // returned. Callers can detect this by comparing sizes.
  std::ifstream dict(VESKET_FUZZ_REGRESSIONS "/../markup.dict");
  for (std::string line; std::getline(dict, line);)
    if (line.size() >= 2 && line.front() == '"' && line.back() == '"') {
      std::string piece = line.substr(1, line.size() - 2);
      // Each backslash-quote becomes a plain quote. For example, the line "<A href=\"b\">" yields
      // <A href="b">. Other escapes are left as they are.
      for (std::size_t i = 0; (i = piece.find("\\\"", i)) != std::string::npos;)
        piece.replace(i, 2, "\"");
      pieces.push_back(piece);
    }
  return pieces;
}

} // namespace vesket::test
