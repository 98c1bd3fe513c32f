#include "vesket/engine/markup.h"

#include <algorithm>
#include <cstring>

namespace vesket {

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

std::size_t TMarkup::PendingBefore(std::size_t offset) const {
  return static_cast<std::size_t>(std::lower_bound(FPending.begin(), FPending.end(), FPos + offset) - FPending.begin());
}

bool TMarkup::Pending(std::size_t offset) const {
  const std::size_t at = FPos + offset;
  return !FPending.empty() && FBuf[at] == '>' && std::binary_search(FPending.begin(), FPending.end(), at);
}

// Offset of the first "<#" at or after FHashFrom, counting from the "#" one
// place after it: the "#" is the rarer character in markup, so the search runs
// over those. A pending ">" between the "<" and the "#" is already gone.
std::size_t TMarkup::FindGroup() const {
  const std::string_view text = View();
  const char *const begin = text.data();
  const char *p = begin + std::min(FHashFrom + 1, text.size());
  const char *const end = begin + text.size();
  while (p < end) {
    p = static_cast<const char *>(std::memchr(p, '#', static_cast<std::size_t>(end - p)));
    if (!p)
      break;
    std::size_t before = static_cast<std::size_t>(p - begin);
    while (before > 0 && Pending(before - 1))
      --before;
    if (before > 0 && text[before - 1] == '<')
      return before - 1;
    ++p;
  }
  return std::string_view::npos;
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
  FPending.clear();
}

bool TMarkup::Place(TPlace &place) const {
  if (FDeletedAhead != 0 || !FPending.empty())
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
  FPending.clear();
  // A run can be put back more than once before it is repaired (a probe that
  // skips lines): the range to repair covers every place since.
  FRestoredAt = FChangedEnd == 0 ? place.Origin : std::min(FRestoredAt, place.Origin);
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
    for (std::size_t &p : FPending) { // those before moved with the head
      if (p >= at)
        break;
      ++p;
    }
  } else {
    FChangedEnd = std::max(FChangedEnd, FBuf.size());
    FBuf.erase(at, 1);
    for (auto p = FPending.rbegin(); p != FPending.rend() && *p > at; ++p)
      --*p;
  }
  NoteDeleted(offset);
}

void TMarkup::NoteDeleted(std::size_t offset) {
  // The characters after the deleted one move one place to the front.
  ++FDeleted;
  if (FDeletedAhead > offset)
    --FDeletedAhead;
  FDeletedAhead = std::max(FDeletedAhead, offset);
}

bool TMarkup::Compact(std::size_t end) {
  // The pending deletions that lie before end once those before them are made.
  std::size_t k = 0;
  while (k < FPending.size() && FPending[k] - FPos - k < end)
    ++k;
  if (k == 0)
    return false;
  // The head moves right over the k holes, the part nearest the last hole first.
  char *const b = FBuf.data();
  for (std::size_t m = k; m-- > 0;) {
    const std::size_t from = m == 0 ? FPos : FPending[m - 1] + 1;
    std::memmove(b + from + (k - m), b + from, FPending[m] - from);
  }
  FChangedEnd = std::max(FChangedEnd, FPending[k - 1] + 1);
  // Each hole, made in order, at its offset once those before it are made.
  for (std::size_t m = 0; m < k; ++m)
    NoteDeleted(FPending[m] - FPos - m);
  // An offset moves back by the holes before it; a hole itself goes to the
  // place before it, where a "<" may now meet a "#".
  const auto holes = FPending.begin() + static_cast<std::ptrdiff_t>(k);
  auto before = [this, holes](std::size_t offset, bool hole) {
    const std::size_t at = FPos + offset;
    const auto n = hole ? std::upper_bound(FPending.begin(), holes, at) : std::lower_bound(FPending.begin(), holes, at);
    const std::size_t count = static_cast<std::size_t>(n - FPending.begin());
    return offset > count ? offset - count : 0;
  };
  FHashFrom = before(FHashFrom, true);
  if (FGroupAt != std::string_view::npos)
    FGroupAt = before(FGroupAt, false);
  FGtFrom = before(FGtFrom, false);
  FPending.erase(FPending.begin(), holes);
  FPos += k;
  return true;
}

std::size_t TMarkup::NextGroup() {
  if (FNoHash)
    return std::string_view::npos;
  if (FGroupAt == std::string_view::npos) {
    FGroupAt = FindGroup();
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
    if (i == std::string_view::npos || i - PendingBefore(i) >= end)
      break;    // none, or it starts past end once the pending deletions are made
    EraseAt(i); // the "#" now stands at offset i
    if (FGtFrom > i)
      --FGtFrom;
    // The search for the ">" resumes where the last one stopped: rewrites
    // only delete characters, so no ">" can appear where none was. The ">"
    // found stays in place until a settling reaches it.
    const std::size_t j = FNoGt ? std::string_view::npos : View().find('>', std::max(i, FGtFrom));
    if (j != std::string_view::npos) {
      FPending.push_back(FPos + j);
      FGtFrom = j + 1;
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
  return Compact(end) || changed;
}

std::string_view TMarkup::Settled() {
  SettleBefore(std::string_view::npos);
  return View();
}

} // namespace vesket
