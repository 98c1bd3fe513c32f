#pragma once
// TKeptText: what a shown text keeps of the engine's work, and the one way its
// paints and hit tests use it. Every TVesket owns one (and with it every
// VesketWidget), and so does every vesket::VesketPainter: a label's paint, a
// painter's paint and their hit tests all go through these calls, over the
// same kept layouts.
//
// Inputs come with each call: the text (with a number naming it, as
// TLayoutText takes one; 0 compares the text), the canvas (its device and
// font), the layout rectangle and the engine's options (colours, hovered
// anchor, blink phase, pictures). What is kept is made when first needed:
//
// - Paint draws from the layout kept for painting (TKeptPaint): once laid out,
//   a later paint draws only the lines its area meets, and a change of the
//   hovered anchor or the blink phase only the lines it changes. BlinkArea and
//   Unpainted report what that layout knows about those lines.
// - Probe answers a hit test from one of two layouts kept for probing
//   (TKeptLayout), one per layout rectangle (a label probes in two: its layout
//   rectangle and the one its vertical alignment measures in), the one used
//   least recently laid out again for a third.
// - Record draws the text once onto a recording (through a device that only
//   measures), and Replay draws that recording at any offset on another
//   device, without the engine: op for op what the engine drew while
//   recording, moved. The engine measures every word twice (its measuring
//   and its drawing pass): the recording asks the device once. A text that
//   draws pictures cannot be recorded. The
//   recording is the painter's plain look (no hovered or focused anchor), kept
//   with the link colour it was made with; a label's paints draw from the
//   paint layout (their areas, blink and hover looks are that layout's).
//
// Clear forgets what was laid out, for a change the inputs do not show,
// keeping the room of what it held; Release frees the layouts, and the
// recording too unless asked to keep its room for the next one.

#include "vesket/engine/engine.h"
#include "vesket/platform/canvas.h"
#include "vesket/platform/types.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vesket {

class TKeptLayout;
class TKeptPaint;

class TKeptText {
public:
  TKeptText();
  ~TKeptText();
  TKeptText(const TKeptText &) = delete;
  TKeptText &operator=(const TKeptText &) = delete;

  // Draws the lines of text laid out in bounds that meet area (empty: every
  // line), as TKeptPaint::Paint.
  void Paint(TCanvas &canvas, const std::string &text, std::uint64_t revision, const TRect &bounds,
             const TRenderOptions &options, const std::vector<TRect> &area, TRenderResult &out);
  // A hit test (options.ProbeOnly), as TKeptLayout::Probe.
  void Probe(TCanvas &canvas, const std::string &text, std::uint64_t revision, const TRect &bounds,
             const TRenderOptions &options, TRenderResult &out);

  // Records what the engine draws of text in bounds in font, on no
  // background of its own (a clear brush), measuring through measure
  // (nothing is drawn on it). False, with nothing kept, when the text draws
  // what a recording cannot keep (pictures). out: the whole text's outputs.
  bool Record(TDevice &measure, const TFont &font, const std::string &text, const TRect &bounds,
              const TRenderOptions &options, TRenderResult &out);
  // Whether a recording is kept, made with the link colour link; whether the
  // last Record failed (until Clear).
  bool Recorded(TColor link) const;
  bool RecordFailed() const { return FRecordFailed; }
  // Draws the kept recording on device, moved by (dx, dy).
  void Replay(TDevice &device, int dx, int dy) const;

  // The blinking lines and the unpainted area of the paint layout
  // (TKeptPaint::BlinkArea, TKeptPaint::Unpainted); false and empty before a
  // paint.
  bool BlinkArea(std::vector<TRect> &out) const;
  const std::vector<TRect> &Unpainted() const;
  // TKeptPaint::InkMargin of the paint layout; zeros before a paint.
  TRect InkMargin() const;

  void Clear();
  void Release(bool keepRecordingRoom = false);

  // What is kept, for estimates of memory: the layouts (nullptr until made)
  // and the recording's heap bytes (0 without one).
  const TKeptPaint *PaintLayout() const { return FPaint.get(); }
  const TKeptLayout *ProbeLayout(int slot) const { return FProbe[slot & 1].get(); }
  std::size_t RecordingBytes() const;

private:
  struct TRecording;
  std::unique_ptr<TKeptPaint> FPaint;
  std::unique_ptr<TKeptLayout> FProbe[2];
  int FProbeLast = 0;
  std::unique_ptr<TRecording> FRecording;
  bool FRecordFailed = false;
};

} // namespace vesket
