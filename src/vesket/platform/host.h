#pragma once
// THost: what a control asks of the window system it lives in. A control
// (TControl) keeps its own state (bounds, cursor, visibility) and tells its host
// when something must reach the screen; the host calls the control's virtual
// methods (HostPaint, MouseDown, MouseMove, MouseUp, Click, DblClick, MouseEnter,
// MouseLeave, HintShow) when the window system reports an event. The Qt host is
// one QWidget per control (vesket/platform/qt/qt_host.h); tests use TRecordingHost
// (vesket/platform/fixed/recording_host.h) and call the same methods themselves.

#include "vesket/platform/controltypes.h"
#include "vesket/platform/types.h"

#include <functional>

namespace vesket {

class TCanvas;

class THost {
public:
  virtual ~THost() = default;

  // Has the rectangle r (client coordinates of the control) repainted soon;
  // erase: the background under it is repainted first.
  virtual void InvalidateRect(const TRect &r, bool erase) = 0;
  // The control's Cursor property changed.
  virtual void CursorChanged(TCursor cursor) = 0;
  // The control's bounds (in its parent's client coordinates) or its visibility changed.
  virtual void BoundsChanged() = 0;
  virtual void VisibleChanged() = 0;

  // Calls onTimer every intervalMs milliseconds until StopTimer(id). Ids are positive.
  virtual int StartTimer(int intervalMs, std::function<void()> onTimer) = 0;
  virtual void StopTimer(int id) = 0;

  // The mouse cursor in screen coordinates, and where the control's client
  // point (0, 0) lies on the screen.
  virtual TPoint CursorPos() = 0;
  virtual TPoint ClientOrigin() = 0;

  // A canvas for measuring outside painting (drawing on it shows nothing).
  virtual TCanvas &MeasureCanvas() = 0;

  // The control is being destroyed: the host must not call it any more.
  virtual void ControlDestroyed() {}
};

} // namespace vesket
