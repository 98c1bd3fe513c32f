// Pure layout on the fixed-metrics device: SizeOnly over mixed markup of
// growing length. The time per word must stay flat (linear growth).

#include "markup_corpus.h"
#include "vesket/engine/engine.h"
#include "vesket/platform/fixed/fixed_device.h"

#include <benchmark/benchmark.h>

using namespace vesket;

static void BM_SizeOnlyFixed(benchmark::State &state) {
  const std::string markup = bench::MixedArticle(static_cast<int>(state.range(0)));
  TFixedDevice device;
  TCanvas canvas(device);
  canvas.Font().SetName("Tahoma");
  canvas.Font().SetSize(9);
  TRenderOptions options;
  options.SizeOnly = true;
  for (auto _ : state) {
    TRenderResult r = Render(canvas, markup, Rect(0, 0, 600, 400), options);
    benchmark::DoNotOptimize(r.ExtentY);
  }
  state.counters["words"] = static_cast<double>(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SizeOnlyFixed)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

// The drawing pass as well (records every operation).
static void BM_PaintFixed(benchmark::State &state) {
  const std::string markup = bench::MixedArticle(static_cast<int>(state.range(0)));
  TFixedDevice device;
  TCanvas canvas(device);
  canvas.Font().SetSize(9);
  for (auto _ : state) {
    device.Trace.Clear();
    TRenderResult r = Render(canvas, markup, Rect(0, 0, 600, 1000000000));
    benchmark::DoNotOptimize(r.ExtentY);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PaintFixed)->Arg(1000)->Arg(16000)->Unit(benchmark::kMillisecond);
