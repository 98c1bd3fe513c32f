#pragma once
// Display lists: the operations a drawing pass handed its device, kept so that
// they can be handed to a device again (replayed) without laying the text out
// again. One operation type serves every record of drawing: the traces of tests
// and vesket-render, the kept paint's lines, the painter's recorded look.

#include "vesket/platform/device.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vesket {

// One device operation, 44 bytes. Fonts, texts and the few tiles live in the
// list that holds the operation (TDisplayList::FontOf, TextOf, TileOf).
struct TDisplayOp {
  enum TKind : std::uint8_t { Text, Fill, Rectangle, Line, Focus, Clip, Picture, Tile } Kind = Text;
  // Text: an opaque background (A); Rectangle: a pen (A) and a brush (B);
  // Clip: a rectangle (R) rather than none; Picture, Tile: the pixels are kept
  // (B), so that the operation can be replayed.
  bool HasA = false, HasB = false;
  bool RightToLeft = false; // Text: TTextRun::RightToLeft
  // Text: index in the list's fonts; Picture: index in the list's pixmaps
  // (when kept); Tile: index in the list's tiles.
  std::uint32_t Index = 0;
  // Text: escapement, in tenths of a degree; Rectangle, Line: pen width.
  int Number = 0;
  // Text: cell; Fill, Rectangle, Focus, Picture, Tile: rectangle; Clip: clip;
  // Line: from (Left, Top) to (Right, Bottom).
  TRect R{};
  // Fill, Line: the colour (A); Text: background (A); Rectangle: pen (A) and
  // brush (B).
  TColor A = clNone, B = clNone;
  // Text: the run's text; Picture, Tile: the picture's source.
  std::uint32_t TextAt = 0, TextLength = 0;

  std::optional<TColor> Background() const { return HasA ? std::optional<TColor>(A) : std::nullopt; }
  std::optional<TColor> Pen() const { return HasA ? std::optional<TColor>(A) : std::nullopt; }
  std::optional<TColor> Brush() const { return HasB ? std::optional<TColor>(B) : std::nullopt; }
};

class TDisplayList {
public:
  std::vector<TDisplayOp> Ops;

  const TFont &FontOf(const TDisplayOp &op) const { return FFonts[op.Index]; }
  // A tile's origin and the size of one copy.
  struct TTile {
    TPoint Origin;
    TSize Size;
    std::uint32_t Pixmap = UINT32_MAX; // index in the list's pixmaps, when kept
  };
  const TTile &TileOf(const TDisplayOp &op) const { return FTiles[op.Index]; }
  std::string_view TextOf(const TDisplayOp &op) const {
    return std::string_view(FChars).substr(op.TextAt, op.TextLength);
  }
  std::size_t FontCount() const { return FFonts.size(); }

  void Clear();
  void Reserve(std::size_t ops, std::size_t chars) {
    Ops.reserve(ops);
    FChars.reserve(chars);
  }
  // Forgets the operations from index ops on, and the fonts from index fonts
  // on (those first used by the operations forgotten: a list grows at its end).
  void Truncate(std::size_t ops, std::size_t fonts);
  // Gives back the room the list holds beyond what it uses (a list kept
  // after it was recorded).
  void ShrinkToFit() {
    Ops.shrink_to_fit();
    FChars.shrink_to_fit();
  }
  // The heap the list holds, in bytes (capacities, estimated for fonts).
  std::size_t Bytes() const;
  // What its operations, texts and fonts take, in bytes (sizes, not
  // capacities; a font and its entry in the look-up estimated).
  std::size_t UsedBytes() const {
    return Ops.size() * sizeof(TDisplayOp) + FChars.size() + FFonts.size() * (sizeof(TFont) + 160) + FPixmapBytes;
  }

  // Recording: one call a device operation. A picture's pixels are kept only
  // when handed in (pixmap), for a list that replays them; a Picture or Tile
  // operation recorded without them is left out of a replay (callers keep such
  // lists from being replayed).
  void AddText(const TTextRun &run);
  void AddFill(const TRect &r, TColor color);
  void AddRectangle(const TRect &r, std::optional<TColor> pen, int penWidth, std::optional<TColor> brush);
  void AddLine(TPoint from, TPoint to, TColor color, int width);
  void AddFocus(const TRect &r);
  void AddClip(const std::optional<TRect> &r);
  void AddPicture(const TRect &r, std::string_view source, const TPixmap *pixmap = nullptr);
  void AddTile(const TRect &r, TSize tile, TPoint origin, std::string_view source, const TPixmap *pixmap = nullptr);

  // Hands operations [begin, end) to device, moved by (dx, dy), as the pass
  // that recorded them did. Picture and Tile operations whose pixels were not
  // kept are skipped.
  void Replay(TDevice &device, std::size_t begin, std::size_t end, int dx = 0, int dy = 0) const;
  void Replay(TDevice &device, int dx = 0, int dy = 0) const { Replay(device, 0, Ops.size(), dx, dy); }

  // Appends operations [begin, end) of other, with the fonts, texts, tiles
  // and pixels they use (kept once in this list).
  void AppendFrom(const TDisplayList &other, std::size_t begin, std::size_t end);

  // Whether operations i and j hand a device the same call, so that replaying
  // either draws the same pixels (a picture's never counts as the same: its
  // pixels are not in the list).
  bool Same(std::size_t i, std::size_t j) const;

private:
  TDisplayOp &Add(TDisplayOp::TKind kind) {
    TDisplayOp &op = Ops.emplace_back();
    op.Kind = kind;
    return op;
  }
  void AddChars(TDisplayOp &op, std::string_view text);
  std::uint32_t FontIndex(const TFont &font);
  std::uint32_t KeepPixmap(const TPixmap &pixmap);

  std::vector<TFont> FFonts;
  std::vector<std::string> FFontKeys; // each font's key in FByAttributes
  std::vector<TTile> FTiles;
  std::string FChars; // the texts of the operations, one after another
  // The pixels of pictures, each with the first operation that drew it (a
  // picture drawn again right after is kept once).
  struct TKeptPixmap {
    TPixmap Pixmap;
    std::size_t FirstOp = 0;
  };
  std::vector<TKeptPixmap> FPixmaps;
  std::size_t FPixmapBytes = 0;
  // The fonts by their attributes.
  std::unordered_map<std::string, std::uint32_t> FByAttributes;
  struct TRecent {
    std::uint64_t Revision = 0;
    std::uint32_t Index = UINT32_MAX; // none yet
  };
  std::array<TRecent, 4> FRecent{};
  std::size_t FNextRecent = 0;
};

// A device that records what it is asked to draw into a list, and measures
// (and resolves colours, and answers TextInk) through another device. Pictures
// are recorded by rectangle and source and set Pictures.
class TDisplayRecorder : public TForwardingDevice {
public:
  TDisplayRecorder(TDevice &measure, TDisplayList &list) : TForwardingDevice(measure), FList(list) {}
  bool Pictures = false; // a Picture or Tile operation was recorded

  // What is recorded may be shown wherever it is replayed: pictures are
  // drawn (and recorded) whatever their place.
  bool MayShow(const TRect &) override { return true; }

  void DrawText(const TTextRun &run) override { FList.AddText(run); }
  void FillRect(const TRect &r, TColor color) override { FList.AddFill(r, color); }
  void Rectangle(const TRect &r, std::optional<TColor> pen, int penWidth, std::optional<TColor> brush) override {
    FList.AddRectangle(r, pen, penWidth, brush);
  }
  void Line(TPoint from, TPoint to, TColor color, int width) override { FList.AddLine(from, to, color, width); }
  void InvertFocusRect(const TRect &r) override { FList.AddFocus(r); }
  void DrawPixmap(const TRect &r, const TPixmap &, std::string_view source) override {
    Pictures = true;
    FList.AddPicture(r, source);
  }
  void DrawTiled(const TRect &r, const TPixmap &, TSize tile, TPoint origin, std::string_view source) override {
    Pictures = true;
    FList.AddTile(r, tile, origin, source);
  }
  void SetClip(const std::optional<TRect> &r) override { FList.AddClip(r); }

private:
  TDisplayList &FList;
};

} // namespace vesket
