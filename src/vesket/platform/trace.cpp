/*
 * Turns the display list List into trace records and JSON lines. Ops converts only the List.Ops
 * entries beyond those already in the cached FOps, so FOps stays in step while List is only
 * appended to; Clear empties both together. ToJson writes one JSON object per record, turning
 * colours into hex through the caller's resolve function and passing strings through JsonEscape.
 * ToJsonLines and Texts both read through Ops.
 */
#include "vesket/platform/trace.h"

#include <cstdio>

namespace vesket {

std::string JsonEscape(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 8);
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
      }
      ++i;
      continue;
    }
    // A well-formed multi-byte sequence is copied; anything else is U+FFFD.
    int len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    // Lead bytes C0 and C1 would only give overlong two-byte forms, and leads above F4 would go
    // past U+10FFFF, so both are refused.
    bool ok = len > 0 && i + len <= s.size() && c >= 0xC2 && c <= 0xF4;
    for (int k = 1; ok && k < len; ++k)
      ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    if (ok && len == 3) {
      const unsigned char c1 = static_cast<unsigned char>(s[i + 1]);
      // An E0 lead with a second byte below A0 is overlong, and an ED lead with A0 or above
      // encodes a surrogate.
      ok = !(c == 0xE0 && c1 < 0xA0) && !(c == 0xED && c1 >= 0xA0);
    }
    if (ok && len == 4) {
      const unsigned char c1 = static_cast<unsigned char>(s[i + 1]);
      // An F0 lead with a second byte below 90 is overlong, and an F4 lead with 90 or above goes
      // past U+10FFFF.
      ok = !(c == 0xF0 && c1 < 0x90) && !(c == 0xF4 && c1 >= 0x90);
    }
    if (ok) {
      out.append(s.substr(i, len));
      i += len;
    } else {
      // Only one byte is consumed, so the following bytes are judged afresh. A truncated
      // "\xE2\x82" gives two replacement characters.
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

namespace {
std::string ColorJson(const std::optional<TColor> &c, const std::function<TRgb(TColor)> &resolve) {
  // An absent colour is written as JSON null, not as a string.
  if (!c)
    return "null";
  std::string out(1, '"');
  out += RgbToHex(resolve(*c));
  out += '"';
  return out;
}
std::string RectJson(const TRect &r) {
  // Appended piece by piece: GCC 12 at -O3 warns (wrongly) about a literal
  // plus a temporary string, here and in ColorJson.
  std::string out(1, '[');
  // The order is Left, Top, Right, Bottom; a comma goes in once out holds more than the opening
  // bracket.
  for (const int v : {r.Left, r.Top, r.Right, r.Bottom}) {
    if (out.size() > 1)
      out += ',';
    out += std::to_string(v);
  }
  out += ']';
  return out;
}
// Letters come in the fixed order B, I, U, S; no style gives an empty string.
std::string StyleString(TFontStyles s) {
  std::string out;
  if (s & fsBold)
    out += 'B';
  if (s & fsItalic)
    out += 'I';
  if (s & fsUnderline)
    out += 'U';
  if (s & fsStrikeOut)
    out += 'S';
  return out;
}
std::string AngleString(int escapement) {
  // The escapement is in tenths of a degree: 450 gives "45", 455 gives "45.5", and -15 gives
  // "-1.5".
  if (escapement % 10 == 0)
    return std::to_string(escapement / 10);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", escapement / 10.0);
  return buf;
}
} // namespace

std::string TTrace::ToJson(const TTraceOp &op, const std::function<TRgb(TColor)> &resolve) const {
  switch (op.Kind) {
  case TTraceOp::Text:
    // Width and height are computed in long long, so Right - Left cannot overflow int.
    return "{\"op\":\"text\",\"x\":" + std::to_string(op.R.Left) + ",\"y\":" + std::to_string(op.R.Top) +
           ",\"w\":" + std::to_string(static_cast<long long>(op.R.Right) - op.R.Left) +
           ",\"h\":" + std::to_string(static_cast<long long>(op.R.Bottom) - op.R.Top) + ",\"text\":\"" +
           JsonEscape(op.Str) + "\",\"font\":\"" + JsonEscape(op.FontName) +
           "\",\"size\":" + std::to_string(op.FontSize) + ",\"style\":\"" + StyleString(op.Style) +
           "\",\"color\":" + ColorJson(op.Color, resolve) + ",\"bg\":" + ColorJson(op.Bg, resolve) +
           ",\"angle\":" + AngleString(op.Escapement) + "}";
  case TTraceOp::Rect:
    // A rectangle without a pen reports penWidth 0, whatever Width holds.
    return "{\"op\":\"rect\",\"rect\":" + RectJson(op.R) + ",\"pen\":" + ColorJson(op.Pen, resolve) +
           ",\"penWidth\":" + std::to_string(op.Pen ? op.Width : 0) + ",\"brush\":" + ColorJson(op.Bg, resolve) + "}";
  case TTraceOp::Line:
    return "{\"op\":\"line\",\"from\":[" + std::to_string(op.From.X) + "," + std::to_string(op.From.Y) + "],\"to\":[" +
           std::to_string(op.To.X) + "," + std::to_string(op.To.Y) + "],\"color\":" + ColorJson(op.Color, resolve) +
           ",\"width\":" + std::to_string(op.Width) + "}";
  case TTraceOp::Focus:
    return "{\"op\":\"focus\",\"rect\":" + RectJson(op.R) + "}";
  case TTraceOp::Image:
    return "{\"op\":\"image\",\"rect\":" + RectJson(op.R) + ",\"source\":\"" + JsonEscape(op.Str) + "\"}";
  case TTraceOp::Clip:
    return std::string("{\"op\":\"clip\",\"rect\":") + (op.HasClip ? RectJson(op.R) : "null") + "}";
  case TTraceOp::Tile:
    // Ops stores the tile size in To and the origin in From, so they are read back crosswise here.
    return "{\"op\":\"tile\",\"rect\":" + RectJson(op.R) + ",\"source\":\"" + JsonEscape(op.Str) + "\",\"tile\":[" +
           std::to_string(op.To.X) + "," + std::to_string(op.To.Y) + "],\"origin\":[" + std::to_string(op.From.X) +
           "," + std::to_string(op.From.Y) + "]}";
  }
  // Reached only for a Kind outside the cases above.
  return "{}";
}

std::string TTrace::ToJsonLines(const std::function<TRgb(TColor)> &resolve) const {
  std::string out;
  for (const TTraceOp &op : Ops()) {
    out += ToJson(op, resolve);
    out += '\n';
  }
  return out;
}

void TTrace::Clear() {
  List.Clear();
  FOps.clear();
}

const std::vector<TTraceOp> &TTrace::Ops() const {
  // Conversion starts at FOps.size(), so entries already converted are never redone.
  FOps.reserve(List.Ops.size());
  for (std::size_t i = FOps.size(); i < List.Ops.size(); ++i) {
    const TDisplayOp &d = List.Ops[i];
    TTraceOp &op = FOps.emplace_back();
    op.R = d.R;
    switch (d.Kind) {
    case TDisplayOp::Text: {
      const TFont &font = List.FontOf(d);
      op.Kind = TTraceOp::Text;
      op.Str = List.TextOf(d);
      op.FontName = font.Name();
      op.FontSize = font.Size();
      op.FontHeight = font.Height();
      op.Style = font.Style();
      op.Color = font.Color();
      op.Bg = d.Background();
      // For text, the display op's Number holds the escapement.
      op.Escapement = d.Number;
      op.RightToLeft = d.RightToLeft;
      break;
    }
    case TDisplayOp::Fill:
      op.Kind = TTraceOp::Rect;
      // A fill has only a brush colour, so Pen stays empty and RectJson prints pen null.
      op.Bg = d.A;
      break;
    case TDisplayOp::Rectangle:
      op.Kind = TTraceOp::Rect;
      op.Pen = d.Pen();
      op.Width = d.Number;
      op.Bg = d.Brush();
      break;
    case TDisplayOp::Line:
      op.Kind = TTraceOp::Line;
      // A line keeps no rectangle; its endpoints move into From and To.
      op.R = TRect{};
      op.From = {d.R.Left, d.R.Top};
      op.To = {d.R.Right, d.R.Bottom};
      op.Color = d.A;
      op.Width = d.Number;
      break;
    case TDisplayOp::Focus:
      op.Kind = TTraceOp::Focus;
      break;
    case TDisplayOp::Clip:
      op.Kind = TTraceOp::Clip;
      op.HasClip = d.HasA;
      break;
    case TDisplayOp::Picture:
      op.Kind = TTraceOp::Image;
      op.Str = List.TextOf(d);
      break;
    case TDisplayOp::Tile: {
      const TDisplayList::TTile &tile = List.TileOf(d);
      op.Kind = TTraceOp::Tile;
      op.Str = List.TextOf(d);
      op.From = tile.Origin;
      // Tile size goes into To and origin into From, which ToJson reads back.
      op.To = {tile.Size.cx, tile.Size.cy};
      break;
    }
    }
  }
  return FOps;
}

std::vector<const TTraceOp *> TTrace::Texts() const {
  std::vector<const TTraceOp *> out;
  // The pointers point into FOps. A later Ops call that converts new entries may reallocate FOps
  // and leave them dangling.
  for (const TTraceOp &op : Ops())
    if (op.Kind == TTraceOp::Text)
      out.push_back(&op);
  return out;
}

} // namespace vesket
