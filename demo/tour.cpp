/*
 * Runs the demonstration tour. FindAnchors locates the anchors of a markup label by probing the
 * renderer's hit test on a grid of points. RunTour needs the form already shown: it creates the
 * output folder and waits until the window is exposed. It then uses QTest to move the mouse over
 * each menu anchor and over each link of the anchor text. After every move it records the
 * sublabel's lines, the status text, the hovered anchor and a screenshot, and it writes tour.json
 * once all steps are done.
 */
#include "demo/tour.h"

#include "demo/Uvesketdemo.h"
#include "vesket/engine/engine.h"
#include "vesket/platform/sysutils.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QTest>
#include <QWindow>

#include <algorithm>

namespace vesket {

namespace {

QString Q(const std::string &s) { return QString::fromStdString(s); }

// The centre of a control's client rectangle r, in window coordinates.
QPoint WindowPoint(const TControl &control, const TRect &r) {
  // Integer halves of the rectangle's edges, shifted by the control's place. For example, Left 8
  // and a rectangle from 0 to 41 give x = 8 + 20 = 28.
  return {control.Left() + (r.Left + r.Right) / 2, control.Top() + (r.Top + r.Bottom) / 2};
}

// Returns the first anchor with this href. A menu key that has no anchor stops the tour with an
// Exception.
const TAnchorPlace &AnchorFor(const std::vector<TAnchorPlace> &anchors, const std::string &href, const char *control) {
  for (const TAnchorPlace &a : anchors)
    if (a.Href == href)
      return a;
  throw Exception(std::string("The tour found no anchor \"") + href + "\" in " + control);
}

// A point near the left edge of control on which no anchor lies, searched from
// the bottom, below the text.
QPoint BareSpotOf(TVesket &control, const std::vector<TAnchorPlace> &anchors) {
  // Starts 3 pixels above the bottom and climbs 4 at a time, so y = 0 is never tried. Only the
  // column x = 3 is tested against the anchors.
  for (int y = control.Height() - 3; y > 0; y -= 4) {
    bool onAnchor = false;
    for (const TAnchorPlace &a : anchors)
      onAnchor = onAnchor || (y >= a.Rect.Top && y < a.Rect.Bottom && 3 >= a.Rect.Left && 3 < a.Rect.Right);
    if (!onAnchor)
      return {control.Left() + 3, control.Top() + y};
  }
  throw Exception("The tour found no bare spot in the demonstration label");
}

std::string SaveScreenshot(TForm1 &form, const QString &dir, int number, const std::string &name) {
  // The step number is padded to two digits, so step 3, "menu-list", is saved as
  // "03-menu-list.png".
  const QString file = QDir(dir).filePath(QString("%1-%2.png").arg(number, 2, 10, QChar('0')).arg(Q(name)));
  const QPixmap shot = form.Window().grab();
  if (shot.isNull() || !shot.save(file, "PNG"))
    throw Exception("Cannot write the screenshot " + file.toStdString());
  return QDir::cleanPath(QFileInfo(file).absoluteFilePath()).toStdString();
}

QJsonObject StepJson(const TTourStep &step) {
  QJsonObject o;
  o["name"] = Q(step.Name);
  o["mouse"] = QJsonArray{step.Mouse.x(), step.Mouse.y()};
  QJsonArray lines;
  for (const std::string &line : step.DemoLines)
    lines.append(Q(line));
  o["demo_lines"] = lines;
  o["status"] = Q(step.Status);
  // JSON null when neither label reports a hovered anchor.
  if (step.HoveredControl.empty()) {
    o["hovered"] = QJsonValue::Null;
  } else {
    o["hovered"] =
        QJsonObject{{"control", Q(step.HoveredControl)}, {"href", Q(step.HoveredHref)}, {"index", step.HoveredIndex}};
  }
  o["png"] = Q(step.Png);
  return o;
}

} // namespace

std::vector<TAnchorPlace> FindAnchors(TVesket &control) {
  // Probe the layout the hit test uses, on a grid fine enough for any anchor
  // of text, skipping across each anchor once it is found.
  TCanvas &canvas = control.Canvas();
  canvas.Font().Assign(control.Font());
  const std::string text = control.GetMarkupText();
  const TRect bounds = control.AlignedLayoutRect(text, {-1, -1});
  std::vector<TAnchorPlace> found;
  TRenderOptions options;
  options.Images = control.Images();
  options.ProbeOnly = true;
  options.HoverOnly = control.Hover();
  options.ShadowOffset = control.ShadowOffset();
  options.URLColor = clWhite;
  options.Pictures = &control.PictureCache();
  for (int y = 0; y < control.Height(); y += 2) {
    for (int x = 0; x < control.Width(); x += 2) {
      options.HitX = x;
      options.HitY = y;
      const TRenderResult r = Render(canvas, text, bounds, options);
      if (!r.Result || r.HitIndex < 0)
        continue;
      bool known = false;
      for (const TAnchorPlace &a : found)
        known = known || a.Index == r.HitIndex;
      if (!known)
        found.push_back({r.HitHref, r.HitIndex, r.HitRect});
      // After a hit, x jumps to the anchor's right edge minus one, so the loop's step of 2 resumes
      // just past it. The jump happens only when that edge lies to the right of x.
      if (r.HitRect.Right > x)
        x = r.HitRect.Right - 1;
    }
  }
  // The row-by-row scan finds anchors in screen order. Sorting by Index puts them in markup order
  // instead.
  std::sort(found.begin(), found.end(), [](const TAnchorPlace &a, const TAnchorPlace &b) { return a.Index < b.Index; });
  return found;
}

void MoveMouse(TForm1 &form, QPoint pos) {
  QWindow *window = form.Window().windowHandle();
  if (!window)
    throw Exception("The demonstration window is not shown");
  QTest::mouseMove(window, pos);
  // The move's events are delivered here, so the hover handlers have run before record reads the
  // labels and the status bar.
  QApplication::processEvents();
}

std::vector<TTourStep> RunTour(TForm1 &form, const std::string &dir) {
  const QString out = Q(dir);
  if (!QDir().mkpath(out))
    throw Exception("Cannot create the folder " + dir);
  if (!QTest::qWaitForWindowExposed(&form.Window()))
    throw Exception("The demonstration window was not shown");

  std::vector<TTourStep> steps;
  auto record = [&](const std::string &name, QPoint mouse) {
    TTourStep step;
    step.Name = name;
    step.Mouse = mouse;
    step.DemoLines = form.sublabel.HTMLText().Lines();
    step.Status = form.StatusBar1->SimpleText();
    // If both labels report a hovered anchor, the later one, sublabel, overwrites mainlabel's.
    for (TVesket *control : {&form.mainlabel, &form.sublabel}) {
      if (control->HoverAnchorIndex() != -1) {
        step.HoveredControl = control->Name();
        step.HoveredHref = control->LastAnchor();
        step.HoveredIndex = control->HoverAnchorIndex();
      }
    }
    // The number is the count of steps before this one is added, so "start" is 00.
    step.Png = SaveScreenshot(form, out, static_cast<int>(steps.size()), name);
    steps.push_back(std::move(step));
  };
  auto moveAndRecord = [&](const std::string &name, QPoint mouse) {
    MoveMouse(form, mouse);
    record(name, mouse);
  };

  // The mouse is not moved for this step; (-1, -1) is only recorded as its point.
  record("start", {-1, -1});
  const std::vector<TAnchorPlace> menu = FindAnchors(form.mainlabel);
  for (const TDemoText &text : DemoTexts()) {
    const std::string key(text.Key);
    moveAndRecord("menu-" + key, WindowPoint(form.mainlabel, AnchorFor(menu, key, "the menu").Rect));
  }
  // Beside the title, on the bare window.
  moveAndRecord("off-menu", {form.Label1.Left() + form.Label1.Width() + 40, form.Label1.Top() + 6});

  moveAndRecord("menu-anchor-again", WindowPoint(form.mainlabel, AnchorFor(menu, "anchor", "the menu").Rect));
  const std::vector<TAnchorPlace> links = FindAnchors(form.sublabel);
  if (links.empty())
    throw Exception("The tour found no anchor in the anchor text");
  const QPoint bare = BareSpotOf(form.sublabel, links);
  for (const TAnchorPlace &link : links) {
    // The step is named after the link's scheme: http, mailto, ftp, file.
    const std::string kind = link.Href.substr(0, link.Href.find(':'));
    moveAndRecord("on-" + kind, WindowPoint(form.sublabel, link.Rect));
    moveAndRecord("off-" + kind, bare);
  }

  QJsonArray array;
  for (const TTourStep &step : steps)
    array.append(StepJson(step));
  QFile log(QDir(out).filePath("tour.json"));
  // A failure to open, write or flush the file throws; the screenshots already saved are left in
  // place.
  if (!log.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      log.write(QJsonDocument(QJsonObject{{"steps", array}}).toJson()) < 0 || !log.flush())
    throw Exception("Cannot write " + log.fileName().toStdString());
  return steps;
}

} // namespace vesket
