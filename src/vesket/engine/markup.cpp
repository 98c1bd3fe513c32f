#include "vesket/engine/markup.h"

#include <algorithm>
#include <cstring>

namespace vesket {

namespace {

// Offset of the first "<#" at or after from: the "#" is the rarer character
// in markup, so the search runs over those.
std::size_t FindGroup(std::string_view text, std::size_t from) {
  const char *const begin = text.data();
  const char *p = begin + std::min(from + 1, text.size());
  const char *const end = begin + text.size();
  while (p < end) {
    p = static_cast<const char *>(std::memchr(p, '#', static_cast<std::size_t>(end - p)));
    if (!p)
      break;
    if (p[-1] == '<')
      return static_cast<std::size_t>(p - 1 - begin);
    ++p;
  }
  return std::string_view::npos;
}

} // namespace

std::size_t TMarkup::Find(char c) const {
  if (Empty())
    return std::string_view::npos;
  const void *p = std::memchr(FBuf.data() + FPos, static_cast<unsigned char>(c), FBuf.size() - FPos);
  if (!p)
    return std::string_view::npos;
  return static_cast<std::size_t>(static_cast<const char *>(p) - (FBuf.data() + FPos));
}

void TMarkup::Clear() {
  // The buffer stays as it is, so that a markup put back by Restore can be
  // repaired and used again.
  Reset();
  FPos = FBuf.size();
  FNoHash = true; // nothing left to rewrite
}

void TMarkup::Assign(std::string text) {
  FBuf = std::move(text);
  Reset();
}

void TMarkup::Assign(std::string_view text) {
  FBuf.assign(text);
  Reset();
}

void TMarkup::Reset() {
  FPos = 0;
  FHashFrom = 0;
  FGroupAt = std::string_view::npos;
  FGtFrom = 0;
  FNoGt = false;
  FNoHash = false;
  FOwed = 0;
  FConsumed = 0;
  FDeleted = 0;
  FDeletedAhead = 0;
}

bool TMarkup::Place(TPlace &place) const {
  if (FDeletedAhead != 0)
    return false;
  place.Origin = FConsumed + FDeleted;
  place.HashFrom = FHashFrom;
  place.GroupAt = FGroupAt;
  place.GtFrom = FGtFrom;
  place.Owed = FOwed;
  place.NoGt = FNoGt;
  place.NoHash = FNoHash;
  return true;
}

void TMarkup::Restore(const TPlace &place) {
  FPos = place.Origin;
  FConsumed = place.Origin;
  FDeleted = 0;
  FDeletedAhead = 0;
  FHashFrom = place.HashFrom;
  FGroupAt = place.GroupAt;
  FGtFrom = place.GtFrom;
  FOwed = place.Owed;
  FNoGt = place.NoGt;
  FNoHash = place.NoHash;
  FChangedEnd = 0;
  FRestoredAt = place.Origin;
}

void TMarkup::Repair(std::string_view assigned) {
  if (FBuf.size() != assigned.size()) {
    FBuf.resize(assigned.size());
    FChangedEnd = assigned.size();
  }
  if (FChangedEnd > FRestoredAt)
    std::memcpy(FBuf.data() + FRestoredAt, assigned.data() + FRestoredAt, FChangedEnd - FRestoredAt);
  FChangedEnd = 0;
}

void TMarkup::EraseAt(std::size_t offset) {
  const std::size_t at = FPos + offset;
  if (offset < FBuf.size() - at) {
    // Nearer the front: shift the head one place right.
    std::memmove(FBuf.data() + FPos + 1, FBuf.data() + FPos, offset);
    ++FPos;
    FChangedEnd = std::max(FChangedEnd, at + 1);
  } else {
    FChangedEnd = std::max(FChangedEnd, FBuf.size());
    FBuf.erase(at, 1);
  }
  // The characters after the deleted one move one place to the front.
  ++FDeleted;
  if (FDeletedAhead > offset)
    --FDeletedAhead;
  FDeletedAhead = std::max(FDeletedAhead, offset);
}

std::size_t TMarkup::NextGroup() {
  if (FNoHash)
    return std::string_view::npos;
  if (FGroupAt == std::string_view::npos) {
    FGroupAt = FindGroup(View(), FHashFrom);
    if (FGroupAt == std::string_view::npos) {
      FNoHash = true;
      FOwed = 0;
    } else {
      FHashFrom = FGroupAt;
    }
  }
  return FGroupAt;
}

bool TMarkup::SettleOwed(std::size_t end) {
  bool changed = false;
  while (FOwed > 0) {
    const std::size_t i = NextGroup();
    if (i == std::string_view::npos || i >= end)
      break;
    EraseAt(i); // the "#" now stands at offset i
    if (FGtFrom > i)
      --FGtFrom;
    // The search for the ">" resumes where the last one stopped: rewrites
    // only delete characters, so no ">" can appear where none was.
    const std::size_t j = FNoGt ? std::string_view::npos : View().find('>', std::max(i, FGtFrom));
    if (j != std::string_view::npos) {
      EraseAt(j);
      FGtFrom = j;
    } else {
      FNoGt = true;
    }
    --FOwed;
    changed = true;
    // Deleting a character joins its neighbours, so a new "<#" can begin one
    // place before the deleted "<" (as in "<<#a>") but nowhere earlier.
    FHashFrom = i > 0 ? i - 1 : 0;
    FGroupAt = std::string_view::npos;
  }
  return changed;
}

std::string_view TMarkup::Settled() {
  SettleBefore(std::string_view::npos);
  return View();
}

} // namespace vesket
