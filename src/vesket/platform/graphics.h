#pragma once
// Font, brush and pen: the drawing attributes a canvas carries.

#include "vesket/platform/types.h"

#include <cstdint>
#include <string>

namespace vesket {

// Font style bits; a style is a set of them.
using TFontStyles = std::uint8_t;
constexpr TFontStyles fsBold = 1;
constexpr TFontStyles fsItalic = 2;
constexpr TFontStyles fsUnderline = 4;
constexpr TFontStyles fsStrikeOut = 8;

// Pixels per inch of every device of this library.
constexpr int ScreenPixelsPerInch = 96;

// A font description. Size is in points and Height in pixels; they are two
// views of one value (Height = -MulDiv(Size, 96, 72)). A negative Height is
// the em size in pixels, a positive one the cell height, and 0 asks for the
// device's default size. The face name keeps at most 31 characters and an empty
// name is ignored, as the platform's logical fonts do.
//
// Every setter that changes a value gives the font a new Revision(), so a
// canvas can tell that its font changed since it last selected it.
class TFont {
public:
  static constexpr std::size_t MaxNameLength = 31;
  static constexpr int DefaultSize = 8;

  TFont();

  const std::string &Name() const { return FName; }
  int Size() const;
  int Height() const { return FHeight; }
  TFontStyles Style() const { return FStyle; }
  TColor Color() const { return FColor; }

  void SetName(const std::string &name);
  // Size in points. 0 means the device's default size, a negative size is a
  // height in pixels (see docs/markup-formatting.md, FONT size).
  void SetSize(int points);
  void SetHeight(int pixels);
  void SetStyle(TFontStyles style);
  void SetColor(TColor color);

  // Copies every attribute of source (a change only where they differ).
  void Assign(const TFont &source);

  // The em size in pixels this font draws with: |Height|, or the device
  // default for Height 0 (DefaultSize points), never below 1.
  int PixelHeight() const;

  // Every change takes a number never given out before in the process, so
  // two fonts with the same revision have the same attributes (a copy keeps
  // its source's number until it changes). Devices key what they derive from
  // a font by it.
  std::uint64_t Revision() const { return FRevision; }
  // The same for the attributes that decide the glyphs and their metrics:
  // face, height and style (not the colour). Two fonts with the same shape
  // revision have the same face, height and style.
  std::uint64_t ShapeRevision() const { return FShapeRevision; }

  // Same attributes (revision not compared).
  bool SameAs(const TFont &other) const;

private:
  static std::uint64_t NextRevision();
  void Changed(bool shape) {
    FRevision = NextRevision();
    if (shape)
      FShapeRevision = FRevision;
  }
  std::string FName = "Tahoma";
  int FHeight = -11;
  TFontStyles FStyle = 0;
  TColor FColor = clWindowText;
  std::uint64_t FRevision = 0;
  std::uint64_t FShapeRevision = 0;
};

enum TBrushStyle { bsSolid, bsClear };

class TBrush {
public:
  TColor Color() const { return FColor; }
  TBrushStyle Style() const { return FStyle; }
  // Setting a colour makes a clear brush solid.
  void SetColor(TColor color);
  void SetStyle(TBrushStyle style);
  std::uint64_t Revision() const { return FRevision; }

private:
  TColor FColor = clWhite;
  TBrushStyle FStyle = bsSolid;
  std::uint64_t FRevision = 0;
};

enum TPenStyle { psSolid, psClear };

class TPen {
public:
  TColor Color() const { return FColor; }
  int Width() const { return FWidth; }
  TPenStyle Style() const { return FStyle; }
  void SetColor(TColor color) { FColor = color; }
  void SetWidth(int width) { FWidth = width < 1 ? 1 : width; }
  void SetStyle(TPenStyle style) { FStyle = style; }

private:
  TColor FColor = clBlack;
  int FWidth = 1;
  TPenStyle FStyle = psSolid;
};

} // namespace vesket
