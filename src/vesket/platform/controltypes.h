#pragma once
// The small types of the control machinery: cursors, alignment, mouse buttons
// and shift states, drag values, the mouse and drag event signatures, and the
// hint request a host hands to a control.

#include "vesket/platform/object.h"
#include "vesket/platform/types.h"

#include <functional>
#include <string>

namespace vesket {

// Cursor shapes, with the platform's numbers. 0 is the default arrow.
using TCursor = int;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crMultiDrag = -16;
constexpr TCursor crSQLWait = -17;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;

// Where a control docks inside its parent.
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

enum TMouseButton { mbLeft, mbRight, mbMiddle };

// Keys and buttons held during a mouse event.
using TShiftState = unsigned;
constexpr TShiftState ssShift = 1;
constexpr TShiftState ssAlt = 2;
constexpr TShiftState ssCtrl = 4;
constexpr TShiftState ssLeft = 8;
constexpr TShiftState ssRight = 16;
constexpr TShiftState ssMiddle = 32;
constexpr TShiftState ssDouble = 64;

// Bevel of a 3-D frame, and the border style of a control.
enum TPanelBevel : unsigned char { bvNone, bvLowered, bvRaised };
enum TBorderStyle : unsigned char { bsNone, bsSingle };

enum TDragMode { dmManual, dmAutomatic };
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };

using TMouseEvent = std::function<void(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject *Sender, TShiftState Shift, int X, int Y)>;
using TDragDropEvent = std::function<void(TObject *Sender, TObject *Source, int X, int Y)>;
using TDragOverEvent =
    std::function<void(TObject *Sender, TObject *Source, int X, int Y, TDragState State, bool &Accept)>;
using TEndDragEvent = std::function<void(TObject *Sender, TObject *Target, int X, int Y)>;
using TStartDragEvent = std::function<void(TObject *Sender, TObject *&DragObject)>;

class TControl;

// A hint request. The host fills it in (HintStr with the control's Hint), the
// control may change the text and the screen position of the hint window, and
// a result of 0 lets the host show HintStr at HintPos (nothing when it is empty).
struct THintInfo {
  TControl *HintControl = nullptr;
  TPoint CursorPos; // client coordinates of the control
  TPoint HintPos;   // screen coordinates of the hint window's top-left corner
  TRect CursorRect; // client rectangle in which the hint stays valid
  int HintMaxWidth = 0;
  std::string HintStr;
};

} // namespace vesket
