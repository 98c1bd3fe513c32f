#pragma once
// The six demonstration texts of the demo window's lower label, as the window
// shows them, keyed by the href of the menu anchor that selects them. The
// label is 361 x 137 pixels in Tahoma 9.

#include <string>
#include <vector>

namespace vesket::bench {

struct TDemoText {
  std::string Key;
  std::string Markup;
};

inline constexpr int DemoWidth = 361;
inline constexpr int DemoHeight = 137;

// In the order of the menu: hover, blink, list, anchor, image, paragraph.
const std::vector<TDemoText> &DemoTexts();

} // namespace vesket::bench
