// The attribute and colour helpers over arbitrary text.

#include "vesket/engine/attributes.h"

#include <cstdint>
#include <string>

using namespace vesket;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  // AttributeText is tried from three start offsets; neither it nor any value read from it may
  // come out longer than its source, and the number and colour parsers only have to return.
  for (std::size_t start : {3u, 5u, 6u}) {
    const std::string attributes(AttributeText(text, start));
    if (attributes.size() > text.size())
      __builtin_trap();
    // One name starts with a space, and "x" and "a" are looked up too.
    for (const char *name : {"href", " color", "bgcolor", "size", "x", "src", "width", "a"}) {
      const std::size_t p = FindNoCase(name, attributes);
      const std::string value(AttributeValue(attributes, p, 4));
      if (value.size() > attributes.size())
        __builtin_trap();
      (void)IntValue(value);
      (void)ColorFromValue(value, clNone);
    }
  }
  (void)IntValue(text);
  (void)ColorFromHex(text);
  (void)ColorFromValue(text, clBlack);
  return 0;
}
