/*
 * Adapts a TControl to a QWidget: TQtHost turns Qt's paint, mouse, enter, leave, geometry and
 * tooltip events into the control's calls, each run through Guarded so an exception goes to
 * Application().HandleException instead of into Qt's event loop. The control's requests for
 * repaint, cursor, bounds, visibility and timers arrive through the THost methods and become
 * widget calls. Bounds flow both ways: FSyncing keeps the widget's own move and resize events from
 * echoing back to the control, and FPainting defers bounds changes raised while the control
 * paints. Every host constructor installs the Qt services through EnsureQtServices unless the
 * program installed its own.
 */
#include "vesket/platform/qt/qt_host.h"

#include "vesket/platform/application.h"
#include "vesket/platform/canvas.h"
#include "vesket/platform/qt/qt_device.h"
#include "vesket/platform/qt/qt_links.h"
#include "vesket/platform/wincontrol.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QToolTip>

#include <cstdio>
#include <set>
#include <string>

namespace vesket {

namespace {

// The application's services on Qt: hints are tooltips, and an exception's
// message is shown in a message box once the event that raised it is over
// (the same message only once while its box is pending or open), or written to
// standard error where no window can be shown.
class TQtApplicationServices : public TApplicationServices {
public:
  void CancelHint() override { QToolTip::hideText(); }

  // Without a QApplication, or on a platform that shows no window, the message goes to standard
  // error as "name: message", with no prefix when the application has no name.
  void ShowMessage(const std::string &message) override {
    const QString platform = QGuiApplication::platformName();
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()) || platform == "offscreen" ||
        platform == "minimal") {
      const std::string program = QCoreApplication::applicationName().toStdString();
      std::fprintf(stderr, "%s%s%s\n", program.c_str(), program.empty() ? "" : ": ", message.c_str());
      std::fflush(stderr);
      return;
    }
    // The insert fails for a message whose box is already queued or open, so an exception raised
    // again and again, for example in every paint, does not pile up boxes.
    if (!FShowing.insert(message).second)
      return;
    // The zero-delay timer runs the box after the current event has returned; erasing afterwards
    // lets the same message show again later. Capturing this is sound because the services object
    // is a function-local static.
    QTimer::singleShot(0, qApp, [this, message] {
      QMessageBox::critical(QApplication::activeWindow(), QCoreApplication::applicationName(),
                            QString::fromUtf8(message.c_str()));
      FShowing.erase(message);
    });
  }

private:
  // Messages whose box is queued or open.
  std::set<std::string> FShowing;
};

// One instance per process, created on first use and shared by every host.
TQtApplicationServices &QtServices() {
  static TQtApplicationServices services;
  return services;
}

// Maps Qt modifiers and held buttons to TShiftState bits, e.g. Ctrl with the left button held
// gives ssCtrl | ssLeft; any other modifier or button is dropped.
TShiftState ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
  TShiftState shift = 0;
  if (modifiers & Qt::ShiftModifier)
    shift |= ssShift;
  if (modifiers & Qt::AltModifier)
    shift |= ssAlt;
  if (modifiers & Qt::ControlModifier)
    shift |= ssCtrl;
  if (buttons & Qt::LeftButton)
    shift |= ssLeft;
  if (buttons & Qt::RightButton)
    shift |= ssRight;
  if (buttons & Qt::MiddleButton)
    shift |= ssMiddle;
  return shift;
}

// False for any other button, which the mouse handlers then ignore.
bool ButtonOf(Qt::MouseButton button, TMouseButton &out) {
  switch (button) {
  case Qt::LeftButton:
    out = mbLeft;
    return true;
  case Qt::RightButton:
    out = mbRight;
    return true;
  case Qt::MiddleButton:
    out = mbMiddle;
    return true;
  default:
    return false;
  }
}

// The Qt shape of a cursor; false for crDefault (the parent's cursor).
bool ShapeOf(TCursor cursor, Qt::CursorShape &shape) {
  // Some engine cursors share a Qt shape (crHourGlass and crSQLWait both give WaitCursor); any
  // cursor not listed returns false.
  switch (cursor) {
  case crNone:
    shape = Qt::BlankCursor;
    return true;
  case crArrow:
    shape = Qt::ArrowCursor;
    return true;
  case crCross:
    shape = Qt::CrossCursor;
    return true;
  case crIBeam:
    shape = Qt::IBeamCursor;
    return true;
  case crSizeNESW:
    shape = Qt::SizeBDiagCursor;
    return true;
  case crSizeNS:
    shape = Qt::SizeVerCursor;
    return true;
  case crSizeNWSE:
    shape = Qt::SizeFDiagCursor;
    return true;
  case crSizeWE:
    shape = Qt::SizeHorCursor;
    return true;
  case crUpArrow:
    shape = Qt::UpArrowCursor;
    return true;
  case crHourGlass:
  case crSQLWait:
    shape = Qt::WaitCursor;
    return true;
  case crDrag:
    shape = Qt::DragMoveCursor;
    return true;
  case crNoDrop:
  case crNo:
    shape = Qt::ForbiddenCursor;
    return true;
  case crHSplit:
    shape = Qt::SplitHCursor;
    return true;
  case crVSplit:
    shape = Qt::SplitVCursor;
    return true;
  case crMultiDrag:
    shape = Qt::DragCopyCursor;
    return true;
  case crAppStart:
    shape = Qt::BusyCursor;
    return true;
  case crHelp:
    shape = Qt::WhatsThisCursor;
    return true;
  case crHandPoint:
    shape = Qt::PointingHandCursor;
    return true;
  case crSizeAll:
    shape = Qt::SizeAllCursor;
    return true;
  default:
    return false;
  }
}

// Whether the control's hints are to be shown.
bool HintsOn(const TControl &control) { return control.ShowHint(); }

} // namespace

// Replaces only the built-in services and adds a link opener only when none is set, so a program's
// own survive; every host calls this, so repeated calls must stay harmless.
void EnsureQtServices() {
  if (Application().UsingBuiltInServices())
    Application().SetServices(&QtServices());
  if (!LinkOpener())
    InstallQtLinkOpener();
}

// Unlike EnsureQtServices, replaces both unconditionally.
void InstallQtServices() {
  Application().SetServices(&QtServices());
  InstallQtLinkOpener();
}

// Mouse tracking makes Qt deliver move events while no button is held, so the control gets
// MouseMove for plain hovering.
TQtHost::TQtHost(QWidget *parent) : QWidget(parent) {
  setMouseTracking(true);
  EnsureQtServices();
}

TQtHost::TQtHost(TControl &control, QWidget *parent) : TQtHost(parent) { Attach(control); }

TQtHost::~TQtHost() { Detach(); }

// A host carries at most one control, so a previous one is detached first. FControl is set before
// SetHost because SetHost applies bounds and cursor through BoundsChanged and CursorChanged, which
// do nothing without FControl. A visible control does not call show here.
void TQtHost::Attach(TControl &control) {
  Detach();
  FControl = &control;
  if (!control.Name().empty())
    setObjectName(QString::fromStdString(control.Name()));
  control.SetHost(this); // applies bounds and cursor
  if (!control.Visible())
    hide();
}

// FControl is cleared before SetHost(nullptr) so callbacks made during it find no control; the
// control's host is cleared only while it still points here, leaving a control moved to another
// host alone.
void TQtHost::Detach() {
  if (!FControl)
    return;
  for (auto &[id, timer] : FTimers)
    timer->deleteLater();
  FTimers.clear();
  TControl *control = FControl;
  FControl = nullptr;
  if (control->Host() == this)
    control->SetHost(nullptr);
}

// The control is already going away, so only the pointer and timers are dropped; no SetHost call
// on it.
void TQtHost::ControlDestroyed() {
  FControl = nullptr;
  for (auto &[id, timer] : FTimers)
    timer->deleteLater();
  FTimers.clear();
}

void TQtHost::SetFollowPalette(bool value) {
  FFollowPalette = value;
  update();
}

// Does nothing without a control; the local copy is what HandleException receives even if f clears
// FControl.
template <typename F> void TQtHost::Guarded(F f) {
  if (!FControl)
    return;
  TControl *control = FControl;
  try {
    f(*control);
  } catch (...) {
    Application().HandleException(control);
  }
}

// THost ----------------------------------------------------------------------

void TQtHost::InvalidateRect(const TRect &r, bool /*erase: Qt repaints what lies below anyway*/) {
  // TRect's Right and Bottom are exclusive while QRect(QPoint, QPoint) is inclusive, hence the
  // minus one: (0, 0, 10, 5) becomes a 10 x 5 area from (0, 0) to (9, 4), clipped to the widget.
  const QRect area = QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1)).intersected(rect());
  if (!area.isEmpty())
    update(area);
}

// FSettingCursor marks the CursorChange events that setCursor and unsetCursor send, so event()
// does not record them as the application's own cursor.
void TQtHost::CursorChanged(TCursor cursor) {
  FSettingCursor = true;
  Qt::CursorShape shape;
  if (ShapeOf(cursor, shape))
    setCursor(QCursor(shape));
  else if (FOwnCursor)
    setCursor(*FOwnCursor);
  else
    unsetCursor();
  FSettingCursor = false;
}

// FSyncing ignores the change the widget itself reported through WidgetGeometryChanged.
void TQtHost::BoundsChanged() {
  if (FSyncing || !FControl)
    return;
  if (FPainting) {
    // Not in the middle of our own paint event: right after it.
    if (!FBoundsPending) {
      FBoundsPending = true;
      // FBoundsPending makes several changes during one paint yield one deferred apply, which
      // reads the latest bounds; the control may be detached before the timer fires, hence the
      // check.
      QTimer::singleShot(0, this, [this] {
        FBoundsPending = false;
        if (FControl)
          ApplyControlBounds();
      });
    }
    return;
  }
  ApplyControlBounds();
}

void TQtHost::ApplyControlBounds() {
  const TRect b = FControl->BoundsRect();
  // A negative extent clamps to zero: Left 10 and Right 4 give width 0.
  const QRect wanted(b.Left, b.Top, std::max(0, b.Right - b.Left), std::max(0, b.Bottom - b.Top));
  // Equal geometry is skipped so no move or resize event follows.
  if (geometry() == wanted)
    return;
  // The move and resize events setGeometry sends would otherwise feed the bounds back to the
  // control.
  FSyncing = true;
  setGeometry(wanted);
  FSyncing = false;
}

// Callers make sure FControl is set.
void TQtHost::WidgetGeometryChanged() {
  const QRect g = geometry();
  FControl->SetBounds(g.x(), g.y(), g.width(), g.height());
}

// A shown QWidget without a parent becomes a top-level window, so show only with a parent.
void TQtHost::VisibleChanged() {
  if (!FControl)
    return;
  if (!FControl->Visible())
    hide();
  else if (parentWidget())
    show();
}

// Ids start at 1 and are never reused by this host; the callback runs through Guarded, so it does
// nothing once the control is detached.
int TQtHost::StartTimer(int intervalMs, std::function<void()> onTimer) {
  const int id = FNextTimer++;
  auto *timer = new QTimer(this); // a child: deleted with the widget at the latest
  timer->setInterval(intervalMs);
  connect(timer, &QTimer::timeout, this,
          [this, onTimer = std::move(onTimer)] { Guarded([&](TControl &) { onTimer(); }); });
  FTimers[id] = timer;
  timer->start();
  return id;
}

// An unknown or already stopped id is ignored.
void TQtHost::StopTimer(int id) {
  auto it = FTimers.find(id);
  if (it == FTimers.end())
    return;
  it->second->stop();
  it->second->deleteLater(); // it may be calling us right now
  FTimers.erase(it);
}

TPoint TQtHost::CursorPos() {
  const QPoint p = QCursor::pos();
  return {p.x(), p.y()};
}

TPoint TQtHost::ClientOrigin() {
  const QPoint p = mapToGlobal(QPoint(0, 0));
  return {p.x(), p.y()};
}

// Created on first use; the canvas draws on a 1 x 1 image, so text can be measured outside a paint
// event. The device is made first because the canvas is built on it.
TCanvas &TQtHost::MeasureCanvas() {
  if (!FMeasureCanvas) {
    FMeasureDevice = std::make_unique<TQtDevice>(FMeasureImage);
    FMeasureCanvas = std::make_unique<TCanvas>(*FMeasureDevice);
  }
  return *FMeasureCanvas;
}

// Events ---------------------------------------------------------------------

void TQtHost::paintEvent(QPaintEvent *e) {
  if (!FControl)
    return;
  std::vector<TRect> area; // the painter clips to the event's region
  for (const QRect &r : e->region())
    area.push_back(Rect(r.left(), r.top(), r.right() + 1, r.bottom() + 1));
  QPainter painter(this);
  TQtDevice device(painter);
  device.SetVisibleArea(e->region());
  if (FFollowPalette)
    device.FollowPalette(DevicePalette());
  TCanvas canvas(device);
  // While set, BoundsChanged defers the widget's geometry change until after this paint.
  FPainting = true;
  Guarded([&](TControl &control) { control.HostPaint(canvas, std::move(area)); });
  FPainting = false;
}

// FPressedLeft records a left press for the release to decide on a click; a disabled control gets
// no press and so no click.
void TQtHost::mousePressEvent(QMouseEvent *e) {
  TMouseButton button;
  if (!FControl || !FControl->Enabled() || !ButtonOf(e->button(), button))
    return;
  if (button == mbLeft)
    FPressedLeft = true;
  const QPoint p = e->position().toPoint();
  Guarded([&](TControl &control) { control.MouseDown(button, ShiftOf(e->modifiers(), e->buttons()), p.x(), p.y()); });
}

void TQtHost::mouseReleaseEvent(QMouseEvent *e) {
  TMouseButton button;
  if (!FControl || !ButtonOf(e->button(), button))
    return;
  // Worked out before the Enabled check so FPressedLeft is reset even when the control was
  // disabled in between.
  const bool click = button == mbLeft && FPressedLeft;
  if (button == mbLeft)
    FPressedLeft = false;
  if (!FControl->Enabled())
    return;
  const QPoint p = e->position().toPoint();
  Guarded([&](TControl &control) { control.MouseUp(button, ShiftOf(e->modifiers(), e->buttons()), p.x(), p.y()); });
  // A click is a left press and release both inside the control.
  if (click && rect().contains(p))
    Guarded([&](TControl &control) { control.Click(); });
}

// Qt sends this instead of the second press: DblClick comes first, then MouseDown with ssDouble,
// and FPressedLeft is set so the following release also counts as a Click.
void TQtHost::mouseDoubleClickEvent(QMouseEvent *e) {
  TMouseButton button;
  if (!FControl || !FControl->Enabled() || !ButtonOf(e->button(), button))
    return;
  if (button == mbLeft)
    FPressedLeft = true;
  const QPoint p = e->position().toPoint();
  if (button == mbLeft)
    Guarded([&](TControl &control) { control.DblClick(); });
  Guarded([&](TControl &control) {
    control.MouseDown(button, ShiftOf(e->modifiers(), e->buttons()) | ssDouble, p.x(), p.y());
  });
}

void TQtHost::mouseMoveEvent(QMouseEvent *e) {
  if (!FControl || !FControl->Enabled())
    return;
  const QPoint p = e->position().toPoint();
  Guarded([&](TControl &control) { control.MouseMove(ShiftOf(e->modifiers(), e->buttons()), p.x(), p.y()); });
}

void TQtHost::enterEvent(QEnterEvent *) {
  Guarded([](TControl &control) { control.MouseEnter(); });
}

void TQtHost::leaveEvent(QEvent *) {
  Guarded([](TControl &control) { control.MouseLeave(); });
}

// Events caused by ApplyControlBounds are skipped through FSyncing.
void TQtHost::resizeEvent(QResizeEvent *) {
  if (!FSyncing && FControl)
    Guarded([this](TControl &) { WidgetGeometryChanged(); });
}

void TQtHost::moveEvent(QMoveEvent *) {
  if (!FSyncing && FControl)
    Guarded([this](TControl &) { WidgetGeometryChanged(); });
}

bool TQtHost::event(QEvent *e) {
  if (e->type() == QEvent::CursorChange && !FSettingCursor) {
    // The application set or unset the widget's cursor: the one to go back to.
    if (testAttribute(Qt::WA_SetCursor))
      FOwnCursor = cursor();
    else
      FOwnCursor.reset();
  }
  // Returning true keeps QWidget from showing its own tool tip over the control's hint.
  if (e->type() == QEvent::ToolTip) {
    auto *help = static_cast<QHelpEvent *>(e);
    ShowHintFor(help->pos(), help->globalPos());
    return true;
  }
  return QWidget::event(e);
}

void TQtHost::ShowHintFor(const QPoint &pos, const QPoint &globalPos) {
  // Where the control has no hint to show, the widget's own tool tip shows.
  auto ownToolTip = [&] {
    if (toolTip().isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(globalPos, toolTip(), this);
  };
  // With ShowHint off the control is not asked at all.
  if (!FControl || !HintsOn(*FControl)) {
    ownToolTip();
    return;
  }
  THintInfo info;
  info.HintControl = FControl;
  info.CursorPos = {pos.x(), pos.y()};
  info.HintPos = {globalPos.x(), globalPos.y()};
  info.CursorRect = FControl->ClientRect();
  info.HintStr = FControl->Hint();
  // Kept to tell afterwards whether the control moved the hint.
  const TPoint defaultPos = info.HintPos;
  // Starts non-zero so a HintShow that throws leaves the widget's own tool tip.
  int result = 1;
  Guarded([&](TControl &control) { result = control.HintShow(info); });
  if (result != 0 || info.HintStr.empty()) {
    ownToolTip();
    return;
  }
  const QString text = QString::fromUtf8(info.HintStr.c_str());
  const QPoint hintPos(info.HintPos.X, info.HintPos.Y);
  // The hint stays while the cursor is inside CursorRect (the whole control
  // unless the control narrowed it); a control that wants another hint there
  // cancels this one through the application.
  const TRect &c = info.CursorRect;
  // CursorRect is converted to inclusive corners the same way as in InvalidateRect; it is in
  // widget coordinates.
  QToolTip::showText(globalPos, text, this, QRect(QPoint(c.Left, c.Top), QPoint(c.Right - 1, c.Bottom - 1)));
  if (info.HintPos == defaultPos)
    return;
  // Qt puts a tooltip below and right of the cursor; a position the control
  // chose is where the hint window's top-left corner goes.
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->inherits("QTipLabel") && w->isVisible())
      w->move(hintPos);
}

} // namespace vesket
