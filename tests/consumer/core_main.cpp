// A program on the library without Qt: markup laid out on the fixed-metrics
// device, whose numbers are exact, then probed for its link. Exits 0 when
// everything is as documented, 1 with a message naming what is not.

#include <vesket/engine/engine.h>
#include <vesket/platform/fixed/fixed_device.h>
#include <vesket/version.h>

#include <cstdio>
#include <string>

namespace {

int failures = 0;

void Check(bool ok, const std::string &what) {
  if (!ok) {
    std::fprintf(stderr, "consumer_core: %s\n", what.c_str());
    ++failures;
  }
}

} // namespace

int main() {
  Check(std::string(VESKET_VERSION_STRING) == EXPECTED_VERSION,
        std::string("headers of version ") + VESKET_VERSION_STRING + ", package " + EXPECTED_VERSION);

  vesket::TFixedDevice device;
  vesket::TCanvas canvas(device);
  const std::string markup = R"(Hello <B>world</B>, see <A href="app:help">the help</A>.)";
  const vesket::TRenderResult drawn = vesket::Render(canvas, markup, vesket::Rect(0, 0, 400, 300));
  Check(drawn.PlainText == "Hello world, see the help.", "plain text \"" + drawn.PlainText + "\"");
  Check(drawn.LinkCount == 1, "link count " + std::to_string(drawn.LinkCount));
  // The default 8-point font is 11 pixels on this device: one line 13 high.
  Check(drawn.ExtentY == 13, "extent height " + std::to_string(drawn.ExtentY));

  // Probe the middle of the first run the anchor drew.
  const vesket::TTraceOp *anchorRun = nullptr;
  for (const vesket::TTraceOp *op : device.Trace.Texts())
    if (op->Str.find("help") != std::string::npos)
      anchorRun = op;
  Check(anchorRun != nullptr, "no drawn text holds the anchor's words");
  if (anchorRun) {
    vesket::TRenderOptions probe;
    probe.HitX = (anchorRun->R.Left + anchorRun->R.Right) / 2;
    probe.HitY = (anchorRun->R.Top + anchorRun->R.Bottom) / 2;
    probe.ProbeOnly = true;
    const vesket::TRenderResult hit = vesket::Render(canvas, markup, vesket::Rect(0, 0, 400, 300), probe);
    Check(hit.HitHref == "app:help", "probe found \"" + hit.HitHref + "\"");
  }

  if (failures == 0)
    std::printf("consumer_core: Vesket %s on the fixed device: all checks passed\n", VESKET_VERSION_STRING);
  return failures == 0 ? 0 : 1;
}
