#pragma once
// A canvas on the fixed-metrics device, and short views of what it recorded.
// The default font (8 points) is 11 pixels: lines are 13 high, characters 6 wide.

#include "vesket/engine/engine.h"
#include "vesket/platform/fixed/fixed_device.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesket::test {

struct DrawnText {
  std::string Text;
  int X, Y;
  friend bool operator==(const DrawnText &, const DrawnText &) = default;
  friend std::ostream &operator<<(std::ostream &os, const DrawnText &t) {
    return os << '{' << '"' << t.Text << "\" " << t.X << ',' << t.Y << '}';
  }
};

class EngineTest : public ::testing::Test {
protected:
  TFixedDevice Device;
  TCanvas Canvas{Device};

  TRenderResult Run(const std::string &markup, TRect bounds, TRenderOptions options = {}) {
    Device.Trace.Clear();
    return Render(Canvas, markup, bounds, options);
  }

  std::vector<DrawnText> Texts() const {
    std::vector<DrawnText> out;
    for (const TTraceOp *op : Device.Trace.Texts())
      out.push_back({op->Str, op->R.Left, op->R.Top});
    return out;
  }
};

} // namespace vesket::test
