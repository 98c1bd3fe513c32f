#include "vesket/control/kept_text.h"

#include "vesket/engine/kept_paint.h"
#include "vesket/engine/layout.h"
#include "vesket/platform/display.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

namespace vesket {

namespace {

// The device of a recording pass: measures through another device and keeps
// what it is asked to draw in a display list. Pictures are not kept: a text
// that draws one cannot be recorded (Pictures).
class TRecorder final : public TDisplayRecorder {
public:
  using TDisplayRecorder::TDisplayRecorder;

  // The engine measures each word of a line in its measuring pass and again
  // in its drawing pass: the second time is answered from the widths this
  // recording already asked for.
  int TextWidth(const TFont &font, std::string_view text) override {
    if (text.empty() || text.size() > TKnownWidth::MaxText)
      return TDisplayRecorder::TextWidth(font, text);
    TKnownWidth key;
    key.Shape = font.ShapeRevision();
    key.Size = static_cast<std::uint32_t>(text.size());
    Load(text, key.Head, key.Tail);
    const std::uint64_t h =
        (key.Head ^ (key.Tail * 0xFF51AFD7ED558CCDull) ^ (key.Shape << 8) ^ key.Size) * 0x9E3779B97F4A7C15ull;
    TKnownWidth &known = FKnown[static_cast<std::size_t>(h >> 58) & (KnownWidths - 1)];
    if (known.Size == key.Size && known.Head == key.Head && known.Tail == key.Tail && known.Shape == key.Shape)
      return known.Width;
    key.Width = TDisplayRecorder::TextWidth(font, text);
    known = key;
    return key.Width;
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
  // eight bytes of markup or so, half its bytes as text.
  list.Reserve(text.size() / 8 + 4, text.size() / 2);
  TRecorder recorder(measure, list);
  TCanvas canvas(recorder);
  canvas.Font().Assign(font);
  canvas.Brush().SetStyle(bsClear);
  out = Render(canvas, text, bounds, options);
  if (recorder.Pictures) {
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

TRect TKeptText::InkMargin() const { return FPaint ? FPaint->InkMargin() : TRect{}; }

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
