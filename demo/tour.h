#pragma once
// The tour of the demonstration window: it moves the mouse over the window as
// a user would (through the window system's event path, so the controls see
// the same enter, move and leave events as from a real mouse) and saves the
// window after each step:
//
//   start                  before the mouse has touched anything;
//   menu-<key>             onto each of the six menu anchors, in menu order;
//   off-menu               onto the bare window beside the title: the last text stays;
//   menu-anchor-again      onto "Anchors" again, for the anchor text;
//   on-<text>, off-<text>  onto each anchor of that text, then onto a bare spot
//                          of the demonstration label.
//
// Each step writes DIR/NN-<name>.png and the whole tour DIR/tour.json: one
// object per step with the demonstration label's lines, the status bar text,
// the anchor under the mouse and the screenshot's path.

#include "vesket/platform/types.h"

#include <QPoint>

#include <string>
#include <vector>

namespace vesket {

class TForm1;
class TVesket;

// An anchor of a control as the engine lays it out: href, number and client
// rectangle.
struct TAnchorPlace {
  std::string Href;
  int Index = -1;
  TRect Rect{};
};

// Every anchor of control's current text, in the order of their numbers.
std::vector<TAnchorPlace> FindAnchors(TVesket &control);

struct TTourStep {
  std::string Name;
  QPoint Mouse;                       // window client coordinates
  std::vector<std::string> DemoLines; // sublabel's HTMLText
  std::string Status;                 // the status bar's simple text
  std::string HoveredControl;         // "mainlabel", "sublabel" or empty
  std::string HoveredHref;
  int HoveredIndex = -1;
  std::string Png; // path of the screenshot
};

// Runs the tour on a shown form and writes its files into dir (created when
// missing). Raises Exception when a file cannot be written or an anchor the
// tour needs cannot be found.
std::vector<TTourStep> RunTour(TForm1 &form, const std::string &dir);

// Moves the mouse to pos (window client coordinates) through the window
// system's event path and lets the window handle what follows.
void MoveMouse(TForm1 &form, QPoint pos);

} // namespace vesket
