#pragma once
// A host that records what a control asks of it, on the fixed-metrics device,
// for tests: invalidated rectangles, cursor changes, timers (fired by hand),
// and a cursor position and client origin the test sets. Paint() paints the
// control on the host's canvas and leaves the drawing in Device.Trace; the same
// canvas serves measuring outside painting, so its font is what the last paint
// left, as on a window's canvas.
//
// TRecordingServices records the application's hint cancelling and shown messages.

#include "vesket/platform/application.h"
#include "vesket/platform/canvas.h"
#include "vesket/platform/control.h"
#include "vesket/platform/fixed/fixed_device.h"
#include "vesket/platform/host.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vesket {

class TRecordingHost : public THost {
public:
  struct TInvalidation {
    TRect R;
    bool Erase = false;
    friend bool operator==(const TInvalidation &, const TInvalidation &) = default;
  };
  struct TTimer {
    int Interval = 0;
    std::function<void()> OnTimer;
  };

  TFixedDevice Device;
  TCanvas Canvas{Device};
  std::vector<TInvalidation> Invalidations;
  std::vector<TCursor> Cursors;
  int BoundsChanges = 0;
  int VisibleChanges = 0;
  std::map<int, TTimer> Timers;
  TPoint Cursor; // screen coordinates
  TPoint Origin; // screen position of the client's (0, 0)

  // Attaches to control (and detaches in the destructor).
  explicit TRecordingHost(TControl &control) : FControl(&control) { control.SetHost(this); }
  ~TRecordingHost() override {
    if (FControl && FControl->Host() == this)
      FControl->SetHost(nullptr);
  }
  TRecordingHost(const TRecordingHost &) = delete;
  TRecordingHost &operator=(const TRecordingHost &) = delete;

  // Paints the control on Canvas, with a fresh trace; with an area, the part
  // of the client area the paint must cover, as a display server asks after
  // InvalidateRect.
  const TTrace &Paint(const std::optional<TRect> &area = std::nullopt) {
    Device.Trace.Clear();
    if (FControl)
      FControl->HostPaint(Canvas, area ? std::vector<TRect>{*area} : std::vector<TRect>{});
    return Device.Trace;
  }
  // Moves the recorded cursor to the client point p.
  void SetCursorClient(TPoint p) { Cursor = {p.X + Origin.X, p.Y + Origin.Y}; }
  // Calls the timer's callback once; false when no such timer runs.
  bool FireTimer(int id) {
    auto it = Timers.find(id);
    if (it == Timers.end())
      return false;
    auto callback = it->second.OnTimer; // the callback may stop its own timer
    callback();
    return true;
  }
  void ClearRecords() {
    Invalidations.clear();
    Cursors.clear();
    BoundsChanges = 0;
    VisibleChanges = 0;
  }

  void InvalidateRect(const TRect &r, bool erase) override { Invalidations.push_back({r, erase}); }
  void CursorChanged(TCursor cursor) override { Cursors.push_back(cursor); }
  void BoundsChanged() override { ++BoundsChanges; }
  void VisibleChanged() override { ++VisibleChanges; }
  int StartTimer(int intervalMs, std::function<void()> onTimer) override {
    Timers[FNextTimer] = {intervalMs, std::move(onTimer)};
    return FNextTimer++;
  }
  void StopTimer(int id) override { Timers.erase(id); }
  TPoint CursorPos() override { return Cursor; }
  TPoint ClientOrigin() override { return Origin; }
  TCanvas &MeasureCanvas() override { return Canvas; }
  void ControlDestroyed() override { FControl = nullptr; }

private:
  TControl *FControl;
  int FNextTimer = 1;
};

class TRecordingServices : public TApplicationServices {
public:
  int HintCancels = 0;
  std::vector<std::string> Messages;

  TRecordingServices() : FPrevious(Application().SetServices(this)) {}
  ~TRecordingServices() override { Application().SetServices(FPrevious); }
  TRecordingServices(const TRecordingServices &) = delete;
  TRecordingServices &operator=(const TRecordingServices &) = delete;

  void CancelHint() override { ++HintCancels; }
  void ShowMessage(const std::string &message) override { Messages.push_back(message); }

private:
  TApplicationServices *FPrevious;
};

} // namespace vesket
