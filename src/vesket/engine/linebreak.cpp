// Breaks inside words of scripts written without blanks (linebreak.h), from
// ICU's line break iterator.

#include "vesket/engine/linebreak.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <memory>

namespace vesket {

namespace {

// One line break iterator a thread, opened when first needed: opening one
// loads the rules and costs far more than a word.
struct TBreakIterator {
  UBreakIterator *Iterator = nullptr;
  bool Tried = false;
  ~TBreakIterator() {
    if (Iterator)
      ubrk_close(Iterator);
  }
  UBreakIterator *Get() {
    if (!Tried) {
      Tried = true;
      UErrorCode status = U_ZERO_ERROR;
      Iterator = ubrk_open(UBRK_LINE, "", nullptr, 0, &status);
      if (U_FAILURE(status)) {
        if (Iterator)
          ubrk_close(Iterator);
        Iterator = nullptr;
      }
    }
    return Iterator;
  }
};

// Whether a break next to c is one of a script written without blanks.
bool Unspaced(UChar32 c) {
  switch (u_getIntPropertyValue(c, UCHAR_LINE_BREAK)) {
  case U_LB_IDEOGRAPHIC:
  case U_LB_CONDITIONAL_JAPANESE_STARTER:
  case U_LB_H2:
  case U_LB_H3:
  case U_LB_JL:
  case U_LB_JV:
  case U_LB_JT:
  case U_LB_COMPLEX_CONTEXT:
    return true;
  default:
    return false;
  }
}

} // namespace

bool MayHoldUnspacedScript(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0xE0)
      return true;
  return false;
}

void UnspacedBreaks(std::string_view text, std::vector<std::size_t> &out) {
  out.clear();
  if (text.size() < 2 || text.size() > static_cast<std::size_t>(INT32_MAX))
    return;
  const auto *bytes = reinterpret_cast<const std::uint8_t *>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  // Invalid UTF-8 would make ICU's offsets and ours disagree.
  for (std::int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c < 0)
      return;
  }
  thread_local TBreakIterator iterator;
  UBreakIterator *breaks = iterator.Get();
  if (!breaks)
    return;
  UErrorCode status = U_ZERO_ERROR;
  UText *utext = utext_openUTF8(nullptr, text.data(), length, &status);
  if (U_FAILURE(status))
    return;
  ubrk_setUText(breaks, utext, &status);
  if (U_SUCCESS(status)) {
    for (std::int32_t at = ubrk_following(breaks, 0); at != UBRK_DONE && at < length; at = ubrk_next(breaks)) {
      UChar32 before, after;
      std::int32_t back = at, ahead = at;
      U8_PREV(bytes, 0, back, before);
      U8_NEXT(bytes, ahead, length, after);
      if (Unspaced(before) || Unspaced(after))
        out.push_back(static_cast<std::size_t>(at));
    }
  }
  // The iterator keeps no pointer to the text once it is given another one.
  UErrorCode ignored = U_ZERO_ERROR;
  ubrk_setText(breaks, nullptr, 0, &ignored);
  utext_close(utext);
}

} // namespace vesket
