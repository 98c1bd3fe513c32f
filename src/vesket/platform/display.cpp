/*
 * Records device calls as compact operations and hands them to a device again. All texts and
 * picture sources share one character buffer. Fonts are kept once per name, height, style and
 * colour through a key map, with a ring of four recent revisions checked first. Pixels are kept
 * only when handed in. Because everything is appended in order, Truncate can drop operations from
 * the end together with their texts, pixmaps and later fonts. AppendFrom rewrites font, tile and
 * pixmap indices for this list.
 */
#include "vesket/platform/display.h"

namespace vesket {

namespace {

// Both corners move by the same amount, so width and height are unchanged.
TRect Moved(const TRect &r, int dx, int dy) { return Rect(r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy); }

} // namespace

void TDisplayList::Clear() {
  Ops.clear();
  FFonts.clear();
  FFontKeys.clear();
  FTiles.clear();
  FChars.clear();
  FPixmaps.clear();
  FPixmapBytes = 0;
  FByAttributes.clear();
  // The ring is reset too; otherwise a matching revision could hand back the index of a font added
  // later.
  FRecent = {};
}

void TDisplayList::Truncate(std::size_t ops, std::size_t fonts) {
  // Each font's key is erased from the map along with the font, so a later lookup cannot return a
  // removed index.
  while (FFonts.size() > fonts) {
    FByAttributes.erase(FFontKeys.back());
    FFontKeys.pop_back();
    FFonts.pop_back();
  }
  // Recent entries that point past the fonts left are reset, because their revision could
  // otherwise match a new font given the same index.
  for (TRecent &recent : FRecent)
    if (recent.Index >= FFonts.size())
      recent = TRecent{};
  // FirstOp grows along FPixmaps, so the loop can stop at the first pixmap first drawn by an
  // operation that is kept.
  while (!FPixmaps.empty() && FPixmaps.back().FirstOp >= ops) {
    FPixmapBytes -= FPixmaps.back().Pixmap.Pixels.size() * sizeof(std::uint32_t);
    FPixmaps.pop_back();
  }
  if (ops >= Ops.size())
    return;
  // The texts of the operations dropped were appended after those kept.
  std::size_t chars = FChars.size();
  // The dropped texts start at the smallest TextAt among them. For example, keeping 3 of 5
  // operations whose texts begin at 10 and 14 cuts FChars to 10 characters.
  for (std::size_t i = ops; i < Ops.size(); ++i)
    if (Ops[i].TextLength > 0 && Ops[i].TextAt < chars)
      chars = Ops[i].TextAt;
  Ops.resize(ops);
  FChars.resize(chars);
}

static_assert(sizeof(TDisplayOp) <= 44, "display operations stay small: a label keeps many");

std::size_t TDisplayList::Bytes() const {
  // Counts capacities rather than sizes. The 32 bytes per font and 96 per map entry are fixed
  // allowances for what those hold beyond their own size.
  return FFonts.capacity() * (sizeof(TFont) + 32) + FTiles.capacity() * sizeof(TTile) +
         Ops.capacity() * sizeof(TDisplayOp) + FChars.capacity() + FByAttributes.size() * 96 +
         FFontKeys.capacity() * sizeof(std::string) + FPixmaps.capacity() * sizeof(TKeptPixmap) + FPixmapBytes;
}

void TDisplayList::AddChars(TDisplayOp &op, std::string_view text) {
  // TextAt is the buffer length before the append, so texts lie one after another in recording
  // order.
  op.TextAt = static_cast<std::uint32_t>(FChars.size());
  op.TextLength = static_cast<std::uint32_t>(text.size());
  FChars.append(text);
}

std::uint32_t TDisplayList::FontIndex(const TFont &font) {
  // A word and its shadow, or text and links, take turns, each often in a
  // copy of its font with a new revision: the last few fonts are looked at
  // first.
  for (const TRecent &recent : FRecent)
    if (recent.Revision == font.Revision() && recent.Index < FFonts.size())
      return recent.Index;
  // Second pass compares attributes. On a hit it stores the new revision, so the next call with
  // that copy matches in the first pass.
  for (TRecent &recent : FRecent)
    if (recent.Index < FFonts.size() && FFonts[recent.Index].SameAs(font)) {
      recent.Revision = font.Revision();
      return recent.Index;
    }
  // The key is the name, a NUL, then the raw bytes of height, style and colour, each as a long
  // long. Fonts that differ in any of these get distinct keys.
  std::string key = font.Name();
  key.push_back('\0');
  for (const long long v : {static_cast<long long>(font.Height()), static_cast<long long>(font.Style()),
                            static_cast<long long>(font.Color())})
    key.append(reinterpret_cast<const char *>(&v), sizeof v);
  // try_emplace inserts the next index only for a new key. For an existing key, at->second is the
  // index already kept.
  const auto [at, added] = FByAttributes.try_emplace(key, static_cast<std::uint32_t>(FFonts.size()));
  if (added) {
    FFonts.push_back(font);
    FFontKeys.push_back(std::move(key));
  }
  // Either way the result goes into the ring, overwriting its four slots in turn.
  FRecent[FNextRecent] = {font.Revision(), at->second};
  FNextRecent = (FNextRecent + 1) % FRecent.size();
  return at->second;
}

void TDisplayList::AddText(const TTextRun &run) {
  TDisplayOp &op = Add(TDisplayOp::Text);
  // A run without a font is recorded with a default-constructed TFont.
  op.Index = FontIndex(run.Font ? *run.Font : TFont());
  op.Number = run.Escapement;
  op.R = run.Cell;
  op.HasA = run.Background.has_value();
  // A is clNone when there is no background; HasA says whether A counts.
  op.A = run.Background.value_or(clNone);
  op.RightToLeft = run.RightToLeft;
  AddChars(op, run.Text);
}

void TDisplayList::AddFill(const TRect &r, TColor color) {
  TDisplayOp &op = Add(TDisplayOp::Fill);
  op.R = r;
  op.A = color;
}

void TDisplayList::AddRectangle(const TRect &r, std::optional<TColor> pen, int penWidth, std::optional<TColor> brush) {
  TDisplayOp &op = Add(TDisplayOp::Rectangle);
  op.R = r;
  op.HasA = pen.has_value();
  op.A = pen.value_or(clNone);
  op.Number = penWidth;
  op.HasB = brush.has_value();
  op.B = brush.value_or(clNone);
}

void TDisplayList::AddLine(TPoint from, TPoint to, TColor color, int width) {
  TDisplayOp &op = Add(TDisplayOp::Line);
  op.R = Rect(from.X, from.Y, to.X, to.Y);
  op.A = color;
  op.Number = width;
}

void TDisplayList::AddFocus(const TRect &r) { Add(TDisplayOp::Focus).R = r; }

void TDisplayList::AddClip(const std::optional<TRect> &r) {
  TDisplayOp &op = Add(TDisplayOp::Clip);
  op.HasA = r.has_value();
  op.R = r.value_or(TRect{});
}

std::uint32_t TDisplayList::KeepPixmap(const TPixmap &pixmap) {
  // Only the last four kept pixmaps are compared, newest first. A picture repeated shortly after
  // is kept once, while older repeats are stored again.
  const std::size_t from = FPixmaps.size() > 4 ? FPixmaps.size() - 4 : 0;
  for (std::size_t i = FPixmaps.size(); i-- > from;) {
    const TPixmap &kept = FPixmaps[i].Pixmap;
    if (kept.Width == pixmap.Width && kept.Height == pixmap.Height && kept.Pixels == pixmap.Pixels)
      return static_cast<std::uint32_t>(i);
  }
  // FirstOp is the operation the caller has just added; Truncate uses it to drop the pixels with
  // that operation.
  FPixmaps.push_back({pixmap, Ops.size() - 1});
  FPixmapBytes += pixmap.Pixels.size() * sizeof(std::uint32_t);
  return static_cast<std::uint32_t>(FPixmaps.size() - 1);
}

void TDisplayList::AddPicture(const TRect &r, std::string_view source, const TPixmap *pixmap) {
  TDisplayOp &op = Add(TDisplayOp::Picture);
  op.R = r;
  AddChars(op, source);
  if (pixmap) {
    op.HasB = true;
    op.Index = KeepPixmap(*pixmap);
  }
}

void TDisplayList::AddTile(const TRect &r, TSize tile, TPoint origin, std::string_view source, const TPixmap *pixmap) {
  TDisplayOp &op = Add(TDisplayOp::Tile);
  op.R = r;
  // The index is taken before push_back, so it names the entry being added.
  op.Index = static_cast<std::uint32_t>(FTiles.size());
  FTiles.push_back({origin, tile});
  AddChars(op, source);
  if (pixmap) {
    op.HasB = true;
    FTiles.back().Pixmap = KeepPixmap(*pixmap);
  }
}

void TDisplayList::AppendFrom(const TDisplayList &other, std::size_t begin, std::size_t end) {
  for (std::size_t i = begin; i < end && i < other.Ops.size(); ++i) {
    const TDisplayOp &from = other.Ops[i];
    // The copy still holds the other list's indices and text offset; each is rewritten below for
    // this list.
    TDisplayOp &op = Ops.emplace_back(from);
    AddChars(op, other.TextOf(from));
    switch (from.Kind) {
    case TDisplayOp::Text:
      op.Index = FontIndex(other.FFonts[from.Index]);
      break;
    case TDisplayOp::Picture:
      if (from.HasB)
        op.Index = KeepPixmap(other.FPixmaps[from.Index].Pixmap);
      break;
    case TDisplayOp::Tile: {
      // The tile is copied so its pixmap index can be rewritten without touching the other list.
      TTile tile = other.FTiles[from.Index];
      if (from.HasB)
        tile.Pixmap = KeepPixmap(other.FPixmaps[tile.Pixmap].Pixmap);
      op.Index = static_cast<std::uint32_t>(FTiles.size());
      FTiles.push_back(tile);
      break;
    }
    default:
      break;
    }
  }
}

bool TDisplayList::Same(std::size_t i, std::size_t j) const {
  const TDisplayOp &a = Ops[i], &b = Ops[j];
  if (a.Kind != b.Kind || a.HasA != b.HasA || a.HasB != b.HasB || a.RightToLeft != b.RightToLeft ||
      a.Number != b.Number || !(a.R == b.R) || a.A != b.A || a.B != b.B)
    return false;
  // Equal indices match at once; otherwise size and pixels are compared.
  auto samePixels = [&](std::uint32_t x, std::uint32_t y) {
    const TPixmap &p = FPixmaps[x].Pixmap, &q = FPixmaps[y].Pixmap;
    return x == y || (p.Width == q.Width && p.Height == q.Height && p.Pixels == q.Pixels);
  };
  switch (a.Kind) {
  case TDisplayOp::Text:
    // A font is kept once for its attributes: one index, one font.
    return a.Index == b.Index && TextOf(a) == TextOf(b);
  case TDisplayOp::Picture:
    // Pixels not kept may have been any.
    return a.HasB && samePixels(a.Index, b.Index) && TextOf(a) == TextOf(b);
  case TDisplayOp::Tile: {
    const TTile &s = FTiles[a.Index], &t = FTiles[b.Index];
    return a.HasB && s.Origin == t.Origin && s.Size == t.Size && samePixels(s.Pixmap, t.Pixmap) &&
           TextOf(a) == TextOf(b);
  }
  default:
    // Fill, Rectangle, Line, Focus and Clip carry everything in the fields already compared.
    return true;
  }
}

void TDisplayList::Replay(TDevice &device, std::size_t begin, std::size_t end, int dx, int dy) const {
  for (std::size_t i = begin; i < end && i < Ops.size(); ++i) {
    const TDisplayOp &op = Ops[i];
    switch (op.Kind) {
    case TDisplayOp::Text: {
      TTextRun run;
      run.Font = &FFonts[op.Index];
      run.Escapement = op.Number;
      run.Cell = Moved(op.R, dx, dy);
      run.Text = TextOf(op);
      // run.Text points into FChars and run.Font into FFonts, so the list must not change while
      // the device draws.
      run.Background = op.Background();
      run.RightToLeft = op.RightToLeft;
      device.DrawText(run);
      break;
    }
    case TDisplayOp::Fill:
      device.FillRect(Moved(op.R, dx, dy), op.A);
      break;
    case TDisplayOp::Rectangle:
      device.Rectangle(Moved(op.R, dx, dy), op.Pen(), op.Number, op.Brush());
      break;
    case TDisplayOp::Line:
      device.Line({op.R.Left + dx, op.R.Top + dy}, {op.R.Right + dx, op.R.Bottom + dy}, op.A, op.Number);
      break;
    case TDisplayOp::Focus:
      device.InvertFocusRect(Moved(op.R, dx, dy));
      break;
    case TDisplayOp::Clip:
      // A clip without a rectangle replays as nullopt, lifting the restriction; a set clip moves
      // like every other rectangle.
      device.SetClip(op.HasA ? std::optional<TRect>(Moved(op.R, dx, dy)) : std::nullopt);
      break;
    case TDisplayOp::Picture:
      // Pictures recorded without pixels, as TDisplayRecorder records them, are skipped.
      if (op.HasB)
        device.DrawPixmap(Moved(op.R, dx, dy), FPixmaps[op.Index].Pixmap, TextOf(op));
      break;
    case TDisplayOp::Tile:
      if (op.HasB) {
        const TTile &tile = FTiles[op.Index];
        // The tile origin moves with the rectangle, so the pattern stays aligned with the area it
        // fills.
        device.DrawTiled(Moved(op.R, dx, dy), FPixmaps[tile.Pixmap].Pixmap, tile.Size,
                         {tile.Origin.X + dx, tile.Origin.Y + dy}, TextOf(op));
      }
      break;
    }
  }
}

} // namespace vesket
