#pragma once
// A kept layout: what one full probing pass over a markup learned, kept so that
// later probes of the same text need not lay out every line again.
//
// For its inputs (the markup, the bounds, the canvas's device and font, the
// image list and the pictures, and the options that change widths: ScaleImages
// and ImageScale) it holds per line the line's top, height and drawing offset,
// where the line starts in the markup and the engine state at that start, the
// band of heights where the line's hit tests can succeed, and the call's global
// outputs (extents, plain text, link count). A probe finds the lines whose band
// holds the point, and answers from the hit tests the full pass noted for
// those lines and, while a hit waits for its closing tag, for the line of the
// next one (hits.h): no line runs. Where a line's notes cannot stand for its
// tests (a right-to-left line, which places the point and the hit rectangle
// itself), the probe instead puts the engine back at the start of each line it
// needs and runs the two passes of those lines only (and of the lines after
// them while a hit waits for its closing tag). Every output is the one
// RenderMarkup gives.
//
// A probe at the point of the one before, with the same values of the
// caller's outputs, gives that probe's answer again without looking for it:
// the readers of one mouse event share one hit test.
//
// Hover, focus, blink and colours are no part of the inputs: they change no
// width, and a probe reads none of the colours.

#include "vesket/engine/carried.h"
#include "vesket/engine/engine.h"
#include "vesket/engine/hits.h"
#include "vesket/engine/markup.h"
#include "vesket/platform/canvas.h"

#include <cstdint>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

namespace vesket {

class TDevice;
class TImageList;
class TWebPictureCache;
struct TEngine;

// The inputs of a layout that change widths: the canvas's device and font,
// the bounds, the image list and the pictures, ScaleImages and ImageScale.
struct TLayoutKey {
  // The kind of device: devices of one kind measure alike (a paint's device
  // is made anew for every paint), and the reference measurements below tell
  // apart any that do not.
  const std::type_info *DeviceType = nullptr;
  TRect Bounds{};
  TFont Font;
  // Measurements in the font, so that a device that measures otherwise is
  // told apart.
  int ReferenceWidth = 0, ReferenceHeight = 0;
  TImageList *Images = nullptr;
  int ImageCount = 0, ImageWidth = 0, ImageHeight = 0;
  TWebPictureCache *Pictures = nullptr;
  std::vector<long long> PictureSizes; // per picture: width, height, empty
  bool ScaleImages = false;
  double ImageScale = 1.0;

  static TLayoutKey Of(TCanvas &canvas, const TRect &bounds, const TRenderOptions &options);
  bool operator==(const TLayoutKey &other) const;
};

// The text a layout was made for. revision, when not 0, names the text: a
// caller that gives a changed text a new number spares the comparison of the
// whole text with the kept one.
struct TLayoutText {
  std::string Text;
  std::uint64_t Revision = 0;
  bool Same(const std::string &text, std::uint64_t revision) const;
  void Clear();
};

// What a full pass over a text leaves that every later call over a layout
// kept from it gives again: the whole text's outputs, and the canvas's pen and
// text background as the pass left them. Both kept layouts (this one and the
// kept paint) keep one.
struct TKeptOutputs {
  int ExtentX = 0, ExtentY = 0, LinkCount = 0;
  bool RightToLeft = false; // the text may hold right-to-left lines (bidi.h)
  std::string PlainText, FocusedHref;
  TPen FinalPen;
  TCanvas::TTextBackground FinalBackground;

  // Notes them at the end of a full pass.
  void Note(const TEngine &E);
  // Gives the outputs to a later call (the plain text only when its caller
  // reads it: TRenderOptions::PlainTextWanted; else it is left empty).
  void Give(TEngine &E, bool plainText) const;
  // Gives the canvas its pen and text background as the full pass left them.
  void GiveCanvas(TCanvas &canvas) const;
  void Clear() { *this = TKeptOutputs(); }
};

// The engine state at a line's start: everything the line procedure reads that
// an earlier line may have changed. A kept layout notes it at each line start
// it can put the engine back at.
struct TLineState {
  TMarkup::TPlace Place;
  TFont MeasureFont, DrawFont;
  TColor BrushColor = clNone;
  TBrushStyle BrushStyle = bsSolid;
  TPen Pen;
  TCanvas::TTextBackground Background;
  int LinkCount = 0;
  TCarriedState Carried; // the engine's own (carried.h)

  // Whether the engine can be put back at its current line start: false while
  // a rotation or a picture background is carried into the line, or when a
  // "<#" rewrite has already changed the markup ahead.
  static bool Restorable(const TEngine &E);
  // Notes the engine's state (Restorable must hold).
  void Capture(const TEngine &E);
  // Puts the engine back at the line start this state was noted at.
  void Apply(TEngine &E) const;
  // Every field alike (fonts by SameAs, the pen by colour, width and style).
  bool Same(const TLineState &other) const;
};

// What the engine calls at each step of a call that lays out from or into a
// kept layout (render.cpp).
class TLineHooks {
public:
  virtual ~TLineHooks() = default;
  // Whether the call records a layout (the text is the caller's) or replays
  // one (the hooks lend their working copy of the text at Begin).
  virtual bool Recording() const = 0;
  // After the call's entry: a replay puts the engine at its first line.
  virtual void Begin(TEngine &E) = 0;
  // At the start of each line, before anything reads the state; false ends
  // the call's lines.
  virtual bool LineStart(TEngine &E) = 0;
  // After the line's second pass; lineTotal is its full height.
  virtual void LineEnd(TEngine &E, int lineTotal, int imageLift) = 0;
  // After the lines and the canvas's restoration.
  virtual void Finish(TEngine &E) = 0;
  // Whether the text may lead to right-to-left lines (bidi.h), once a
  // recording found out: 1 or 0; -1 while unknown (the call scans the text).
  virtual int RightToLeft() const { return -1; }
};

class TKeptLayout {
public:
  // RenderMarkup with ProbeOnly set (and SizeOnly clear), with the same outputs
  // in out (out.HitHref and out.HitRect are the caller's values, kept where
  // no hit writes them). Lays the text out first, by a full probing pass that
  // also answers this probe, unless the kept layout was made for these inputs.
  // textRevision, when not 0, names the text: a caller that gives a changed
  // text a new number spares the comparison of the whole text with the kept
  // one.
  void Probe(TCanvas &canvas, const std::string &text, const TRect &bounds, const TRenderOptions &options,
             TRenderResult &out, std::uint64_t textRevision = 0);

  // Forgets the layout: for changes the inputs do not show, such as a picture
  // loaded again in place.
  void Clear();

  // Whether a layout is kept, for how many lines, and at how many of their
  // starts the engine can be put back (tests and benchmarks). A probe runs
  // from the nearest such start at or before the first line it needs.
  bool Kept() const { return FValid; }
  bool SameBounds(const TRect &bounds) const { return FKey.Bounds == bounds; }
  std::size_t LineCount() const { return FLines.size(); }
  std::size_t StartCount() const { return FStarts.size(); }
  // How many probes since the layout was made ran lines (the others answered
  // from the notes alone).
  std::size_t LinesRun() const { return FLinesRun; }
  // The heap the notes take, in bytes.
  std::size_t NoteBytes() const;

  // Whether probes may answer from the noted hit tests (on by default); off,
  // every probe runs the lines it needs. For tests that check both ways.
  void SetAnswerFromNotes(bool on) { FAnswerFromNotes = on; }

private:
  friend class TLayoutRun;

  struct TKeptLine {
    int Top = 0, Height = 0, Left = 0; // the drawn line: top, full height, aligned left
    // The heights, exclusive, where a hit test of the line can succeed;
    // empty (Top >= Bottom) when the line has none.
    long long BandTop = 0, BandBottom = 0;
    // Index in FStarts of the state at the line's start, or -1 when it cannot
    // be put back (a rotation carried into the line, or a "<#" rewrite that
    // has already changed the markup ahead).
    int Start = -1;
    // The line's notes in FHits.Notes, from NotesBegin to the next line's,
    // and whether they stand for its tests.
    std::size_t NotesBegin = 0;
    bool Exact = true;
    // Where a point makes the line's result true once a test hit the line:
    // strictly between these heights.
    long long ResultTop = 0, ResultBottom = 0;
  };

  bool SameText(const std::string &text, std::uint64_t textRevision) const;
  // The lines to run for a probe at y, in order: those whose band holds y.
  void Candidates(int y, std::vector<int> &out) const;
  // Answers a probe at (x, y) into E from the notes of the lines the
  // candidates and any waiting hit lead to; false, with E unchanged, when one
  // of those lines' notes do not stand for its tests.
  bool AnswerFromNotes(TEngine &E, int x, int y) const;

  bool FValid = false;
  TLayoutKey FKey;
  TLayoutText FText;
  TMarkup FWork; // the text, put back at a line's start for each probe
  std::vector<TKeptLine> FLines;
  std::vector<TLineState> FStarts;
  // Whether the bands, in line order, have tops and bottoms that never
  // decrease: the candidates of a point are then found by binary search.
  bool FBandsOrdered = true;
  std::vector<int> FBandLines; // the lines with a band, in order
  // The outputs every probe shares, and the canvas as the full pass left it.
  TKeptOutputs FOutputs;
  std::vector<int> FCandidates; // reused by every probe
  // The hit tests of every line (hits.h), and for each line the first line
  // from it on that holds a closing tag's note (-1: none), where a waiting hit
  // ends.
  THitLog FHits;
  std::vector<int> FNextClose;
  bool FAnswerFromNotes = true;
  std::size_t FLinesRun = 0;
  // The last probe's point, the caller's values it came with and its answer.
  struct TLastAnswer {
    bool Valid = false;
    int X = 0, Y = 0;
    std::string CallerHref;
    TRect CallerRect{};
    bool Result = false;
    std::string HitHref;
    int HitIndex = -1;
    TRect HitRect{};
  };
  TLastAnswer FLast;
  void NoteAnswer(const TRenderOptions &options, const TRenderResult &out);
};

// The engine's view of a kept layout during one probe.
class TLayoutRun final : public TLineHooks {
public:
  // recording: the call is the full pass that makes the layout; otherwise it
  // replays the lines a probe at HitY needs.
  // repeat: the probe gives the layout's last answer again.
  // plainText: the caller reads the plain text (TRenderOptions::PlainTextWanted).
  TLayoutRun(TKeptLayout &layout, bool recording, bool repeat = false, bool plainText = true)
      : FLayout(layout), FRecording(recording), FRepeat(repeat), FPlainText(plainText) {}

  bool Recording() const override { return FRecording; }
  void Begin(TEngine &E) override;
  bool LineStart(TEngine &E) override;
  void LineEnd(TEngine &E, int lineTotal, int imageLift) override;
  void Finish(TEngine &E) override;
  int RightToLeft() const override;

private:
  void PutBack(TEngine &E, int line);

  TKeptLayout &FLayout;
  bool FRecording;
  bool FRepeat;
  bool FPlainText;
  int FLine = 0;         // the index of the line being laid out
  std::size_t FNext = 0; // the next entry of the layout's candidates to reach
  bool FStopped = false;
};

} // namespace vesket
