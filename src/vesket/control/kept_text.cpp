#include "vesket/control/kept_text.h"

#include "vesket/engine/kept_paint.h"
#include "vesket/engine/layout.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

namespace vesket {

namespace {

// What one drawing pass handed its device: replayed with an offset, it draws
// what the pass would have drawn there, without laying the text out again.
struct TDisplayList {
  struct TOp {
    enum TKind : std::uint8_t { Text, Fill, Rectangle, Line, Focus, Clip } Kind = Text;
    bool HasA = false, HasB = false; // Text: background; Rectangle: pen, brush; Clip: a rectangle
    int Number = 0;                  // Text: the font's index; Rectangle, Line: the pen's width
    int Escapement = 0;              // Text
    TRect R{};                       // Line: from (Left, Top) to (Right, Bottom)
    TColor A = clNone, B = clNone;   // Text: background; Fill, Line: the colour; Rectangle: pen, brush
    std::uint32_t TextAt = 0, TextLength = 0;
  };
  std::vector<TFont> Fonts;
  std::vector<TOp> Ops;
  std::string Chars; // the texts of the runs, one after another

  void Clear() {
    Fonts.clear();
    Ops.clear();
    Chars.clear();
  }

  std::size_t Bytes() const {
    return Fonts.capacity() * (sizeof(TFont) + 32) + Ops.capacity() * sizeof(TOp) + Chars.capacity();
  }

  void Replay(TDevice &device, int dx, int dy) const {
    const auto move = [dx, dy](TRect r) { return Rect(r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy); };
    for (const TOp &op : Ops) {
      switch (op.Kind) {
      case TOp::Text: {
        TTextRun run;
        run.Font = &Fonts[static_cast<std::size_t>(op.Number)];
        run.Escapement = op.Escapement;
        run.Cell = move(op.R);
        run.Text = std::string_view(Chars).substr(op.TextAt, op.TextLength);
        if (op.HasA)
          run.Background = op.A;
        device.DrawText(run);
        break;
      }
      case TOp::Fill:
        device.FillRect(move(op.R), op.A);
        break;
      case TOp::Rectangle:
        device.Rectangle(move(op.R), op.HasA ? std::optional<TColor>(op.A) : std::nullopt, op.Number,
                         op.HasB ? std::optional<TColor>(op.B) : std::nullopt);
        break;
      case TOp::Line:
        device.Line({op.R.Left + dx, op.R.Top + dy}, {op.R.Right + dx, op.R.Bottom + dy}, op.A, op.Number);
        break;
      case TOp::Focus:
        device.InvertFocusRect(move(op.R));
        break;
      case TOp::Clip:
        device.SetClip(op.HasA ? std::optional<TRect>(move(op.R)) : std::nullopt);
        break;
      }
    }
  }
};

// The device of a recording pass: measures through another device and keeps
// what it is asked to draw. Pictures are not kept: a text that draws one
// cannot be recorded (Failed).
class TRecorder final : public TDevice {
public:
  TRecorder(TDevice &measure, TDisplayList &list) : FMeasure(measure), FList(list) {}
  bool Failed = false;

  TFontMetrics Metrics(const TFont &font) override { return FMeasure.Metrics(font); }
  // The engine measures each word of a line in its measuring pass and again
  // in its drawing pass: the second time is answered from the widths this
  // recording already asked for.
  int TextWidth(const TFont &font, std::string_view text) override {
    if (text.empty() || text.size() > TKnownWidth::MaxText)
      return FMeasure.TextWidth(font, text);
    TKnownWidth key;
    key.Shape = font.ShapeRevision();
    key.Size = static_cast<std::uint32_t>(text.size());
    Load(text, key.Head, key.Tail);
    const std::uint64_t h =
        (key.Head ^ (key.Tail * 0xFF51AFD7ED558CCDull) ^ (key.Shape << 8) ^ key.Size) * 0x9E3779B97F4A7C15ull;
    TKnownWidth &known = FKnown[static_cast<std::size_t>(h >> 58) & (KnownWidths - 1)];
    if (known.Size == key.Size && known.Head == key.Head && known.Tail == key.Tail && known.Shape == key.Shape)
      return known.Width;
    key.Width = FMeasure.TextWidth(font, text);
    known = key;
    return key.Width;
  }
  TRgb ResolveColor(TColor color) override { return FMeasure.ResolveColor(color); }
  std::optional<TRect> TextInk(const TTextRun &run) override { return FMeasure.TextInk(run); }

  void DrawText(const TTextRun &run) override {
    TDisplayList::TOp &op = Add(TDisplayList::TOp::Text);
    op.Number = FontIndex(*run.Font);
    op.Escapement = run.Escapement;
    op.R = run.Cell;
    op.TextAt = static_cast<std::uint32_t>(FList.Chars.size());
    op.TextLength = static_cast<std::uint32_t>(run.Text.size());
    FList.Chars.append(run.Text);
    op.HasA = run.Background.has_value();
    op.A = run.Background.value_or(clNone);
  }
  void FillRect(const TRect &r, TColor color) override {
    TDisplayList::TOp &op = Add(TDisplayList::TOp::Fill);
    op.R = r;
    op.A = color;
  }
  void Rectangle(const TRect &r, std::optional<TColor> pen, int penWidth, std::optional<TColor> brush) override {
    TDisplayList::TOp &op = Add(TDisplayList::TOp::Rectangle);
    op.R = r;
    op.HasA = pen.has_value();
    op.A = pen.value_or(clNone);
    op.Number = penWidth;
    op.HasB = brush.has_value();
    op.B = brush.value_or(clNone);
  }
  void Line(TPoint from, TPoint to, TColor color, int width) override {
    TDisplayList::TOp &op = Add(TDisplayList::TOp::Line);
    op.R.Left = from.X;
    op.R.Top = from.Y;
    op.R.Right = to.X;
    op.R.Bottom = to.Y;
    op.A = color;
    op.Number = width;
  }
  void InvertFocusRect(const TRect &r) override { Add(TDisplayList::TOp::Focus).R = r; }
  void DrawPixmap(const TRect &, const TPixmap &, std::string_view) override { Failed = true; }
  void DrawTiled(const TRect &, const TPixmap &, TSize, TPoint, std::string_view) override { Failed = true; }
  void SetClip(const std::optional<TRect> &r) override {
    TDisplayList::TOp &op = Add(TDisplayList::TOp::Clip);
    op.HasA = r.has_value();
    op.R = r.value_or(TRect{});
  }

private:
  // A width measured during this recording: a text of at most MaxText bytes
  // (Size, held whole by Head and Tail, see Load) of a font with that shape
  // revision (fonts with one shape revision have one face, height and style).
  struct TKnownWidth {
    static constexpr std::size_t MaxText = 16;
    std::uint64_t Shape = 0, Head = 0, Tail = 0;
    std::uint32_t Size = 0; // 0: no width kept
    int Width = 0;
  };
  static constexpr std::size_t KnownWidths = 64;

  // A text of 1 to 16 bytes as two words that, with its length, tell it
  // from every other: its first and last eight bytes (overlapping), its first
  // and last four, or its first, middle and last byte.
  static void Load(std::string_view text, std::uint64_t &head, std::uint64_t &tail) {
    const char *p = text.data();
    const std::size_t n = text.size();
    tail = 0;
    if (n >= 8) {
      std::memcpy(&head, p, 8);
      std::memcpy(&tail, p + n - 8, 8);
    } else if (n >= 4) {
      std::uint32_t first = 0, last = 0;
      std::memcpy(&first, p, 4);
      std::memcpy(&last, p + n - 4, 4);
      head = first | static_cast<std::uint64_t>(last) << 32;
    } else {
      head = static_cast<std::uint64_t>(static_cast<unsigned char>(p[0])) |
             static_cast<std::uint64_t>(static_cast<unsigned char>(p[n / 2])) << 8 |
             static_cast<std::uint64_t>(static_cast<unsigned char>(p[n - 1])) << 16;
    }
  }

  TDisplayList::TOp &Add(TDisplayList::TOp::TKind kind) {
    TDisplayList::TOp &op = FList.Ops.emplace_back();
    op.Kind = kind;
    return op;
  }
  int FontIndex(const TFont &font) {
    std::vector<TFont> &fonts = FList.Fonts;
    if (FLast >= 0 && fonts[static_cast<std::size_t>(FLast)].Revision() == font.Revision())
      return FLast;
    for (std::size_t i = 0; i < fonts.size(); ++i)
      if (fonts[i].Revision() == font.Revision() || fonts[i].SameAs(font))
        return FLast = static_cast<int>(i);
    fonts.push_back(font);
    return FLast = static_cast<int>(fonts.size() - 1);
  }

  TDevice &FMeasure;
  TDisplayList &FList;
  int FLast = -1;
  TKnownWidth FKnown[KnownWidths];
};

} // namespace

struct TKeptText::TRecording {
  TDisplayList List;
  TColor Link = clNone; // the link colour it was made with
  bool Valid = false;   // recorded (one emptied by Clear keeps its room)
};

TKeptText::TKeptText() = default;
TKeptText::~TKeptText() = default;

void TKeptText::Paint(TCanvas &canvas, const std::string &text, std::uint64_t revision, const TRect &bounds,
                      const TRenderOptions &options, const std::vector<TRect> &area, TRenderResult &out) {
  if (!FPaint)
    FPaint = std::make_unique<TKeptPaint>();
  if (!area.empty()) {
    FPaint->Paint(canvas, text, bounds, options, area, out, revision);
    return;
  }
  constexpr int far = 1 << 29;
  FPaint->Paint(canvas, text, bounds, options, Rect(-far, -far, far, far), out, revision);
}

void TKeptText::Probe(TCanvas &canvas, const std::string &text, std::uint64_t revision, const TRect &bounds,
                      const TRenderOptions &options, TRenderResult &out) {
  // The layout kept for these bounds, or the one used least recently.
  const auto holds = [&](int slot) { return FProbe[slot] && FProbe[slot]->Kept() && FProbe[slot]->SameBounds(bounds); };
  int slot = FProbeLast;
  if (!holds(slot))
    slot = holds(1 - slot) ? 1 - slot : 1 - FProbeLast;
  // A text probed in one rectangle only keeps one layout.
  if (!FProbe[slot] && FProbe[1 - slot] && !FProbe[1 - slot]->Kept())
    slot = 1 - slot;
  if (!FProbe[slot])
    FProbe[slot] = std::make_unique<TKeptLayout>();
  FProbeLast = slot;
  FProbe[slot]->Probe(canvas, text, bounds, options, out, revision);
}

bool TKeptText::Record(TDevice &measure, const TFont &font, const std::string &text, const TRect &bounds,
                       const TRenderOptions &options, TRenderResult &out) {
  if (!FRecording)
    FRecording = std::make_unique<TRecording>();
  TRecording &recording = *FRecording;
  TDisplayList &list = recording.List;
  list.Clear();
  recording.Valid = false;
  recording.Link = options.URLColor;
  // Room for what a text of this length mostly draws: a run for every
  // eight bytes of markup or so, half its bytes as text, a few fonts.
  list.Ops.reserve(text.size() / 8 + 4);
  list.Chars.reserve(text.size() / 2);
  list.Fonts.reserve(4);
  TRecorder recorder(measure, list);
  TCanvas canvas(recorder);
  canvas.Font().Assign(font);
  canvas.Brush().SetStyle(bsClear);
  out = Render(canvas, text, bounds, options);
  if (recorder.Failed) {
    FRecordFailed = true;
    list.Clear();
    return false;
  }
  recording.Valid = true;
  return true;
}

bool TKeptText::Recorded(TColor link) const { return FRecording && FRecording->Valid && FRecording->Link == link; }

void TKeptText::Replay(TDevice &device, int dx, int dy) const {
  if (FRecording && FRecording->Valid)
    FRecording->List.Replay(device, dx, dy);
}

bool TKeptText::BlinkArea(std::vector<TRect> &out) const { return FPaint && FPaint->BlinkArea(out); }

const std::vector<TRect> &TKeptText::Unpainted() const {
  static const std::vector<TRect> none;
  return FPaint ? FPaint->Unpainted() : none;
}

void TKeptText::Clear() {
  if (FPaint)
    FPaint->Clear();
  for (auto &probe : FProbe)
    if (probe)
      probe->Clear();
  if (FRecording) {
    FRecording->List.Clear(); // its room serves the next recording
    FRecording->Valid = false;
  }
  FRecordFailed = false;
}

void TKeptText::Release(bool keepRecordingRoom) {
  FPaint.reset();
  FProbe[0].reset();
  FProbe[1].reset();
  FProbeLast = 0;
  if (keepRecordingRoom && FRecording) {
    FRecording->List.Clear();
    FRecording->Valid = false;
  } else {
    FRecording.reset();
  }
  FRecordFailed = false;
}

std::size_t TKeptText::RecordingBytes() const { return FRecording ? sizeof(TRecording) + FRecording->List.Bytes() : 0; }

} // namespace vesket
