// RenderMarkup on the fixed device over arbitrary markup, bounds and flags.

#include "render_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (!vesket::fuzz::RunRenderInput(data, size))
    __builtin_trap();
  return 0;
}
