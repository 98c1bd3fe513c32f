#pragma once
// TMarkup: the markup still to be laid out. Consuming advances a position
// instead of deleting from the front of a string, and the "<#" rewrite is
// applied only when the scanner comes near the group, so a whole call stays
// linear in the length of the markup.
//
// The rewrite: at the first "<#", delete the "<", then the first ">" after it.
//   x <#1> y   becomes   x #1 y
// It runs once per step of the scanner (HashTagStep) and rewrites the first
// group of the remaining markup at that moment. Rewriting a group far ahead of
// the scanner early or when the scanner reaches it gives the same text, as
// long as every group that starts inside the part the scanner reads has been
// rewritten first. So HashTagStep only counts the rewrites owed, and the
// scanner settles them (SettleBefore) for the part it is about to read: View()
// is exact up to the offset last passed to SettleBefore.
//
// The ">" a rewrite deletes can lie far ahead of the scanner ("<#" groups that
// outnumber the ">" after them leave ever more groups waiting for a ">"), and
// deleting it at once would move everything between it and the scanner. So it
// stays in place, noted as pending, and goes when the scanner settles a part
// that holds it: each settling moves no more than the part the scanner reads.

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace vesket {

class TMarkup {
public:
  TMarkup() = default;
  explicit TMarkup(std::string text) { Assign(std::move(text)); }

  std::string_view View() const { return std::string_view(FBuf).substr(FPos); }
  bool Empty() const { return Size() == 0; }
  // Characters left once the pending deletions are made.
  std::size_t Size() const { return FBuf.size() - FPos - FPending.size(); }
  bool StartsWith(char c) const { return !Empty() && FBuf[FPos] == c; }
  // Offset (from 0) of the first c, or npos.
  std::size_t Find(char c) const;

  // Drops the first n characters of View() (the scanner consumes what it has
  // settled, so no pending deletion lies among them).
  void Consume(std::size_t n) {
    if (n > FBuf.size() - FPos)
      n = FBuf.size() - FPos;
    FPos += n;
    while (!FPending.empty() && FPending.front() < FPos)
      FPending.pop_front();
    FConsumed += n;
    FDeletedAhead = FDeletedAhead > n ? FDeletedAhead - n : 0;
    FHashFrom = FHashFrom > n ? FHashFrom - n : 0;
    FGtFrom = FGtFrom > n ? FGtFrom - n : 0;
    if (FGroupAt != std::string_view::npos)
      FGroupAt = FGroupAt >= n ? FGroupAt - n : std::string_view::npos;
    if (FPos == FBuf.size())
      Clear();
  }
  void Clear();
  void Assign(std::string text);
  // The same, keeping the storage this markup already has.
  void Assign(std::string_view text);

  // One step of the "<#" rewrite (owed until settled).
  void HashTagStep() {
    if (!FNoHash && !Empty())
      ++FOwed;
  }
  // Applies the owed rewrites of groups that start before offset end; true when
  // it changed anything.
  bool SettleBefore(std::size_t end) {
    if ((FOwed == 0 || (FGroupAt != std::string_view::npos && FGroupAt >= end)) &&
        (FPending.empty() || FPending.front() - FPos >= end))
      return false; // nothing owed before end, nor a ">" to delete there
    return SettleOwed(end);
  }
  // Applies every owed rewrite and answers the whole remaining markup.
  std::string_view Settled();

  // Where the remaining markup stands in the text last assigned, with the
  // state of the rewrite, so that a markup holding the same text can be put
  // back there (Restore) and read on exactly as this one reads on.
  struct TPlace {
    std::size_t Origin = 0; // offset in the assigned text
    std::size_t HashFrom = 0, GroupAt = std::string_view::npos, GtFrom = 0, Owed = 0;
    bool NoGt = false, NoHash = false;
  };
  // False when a rewrite has deleted characters in the remaining markup, or
  // has a deletion pending there: it is then not the assigned text from some
  // offset on.
  bool Place(TPlace &place) const;
  // Puts back a place of the text this markup was assigned. Rewrites made
  // since change the text; Repair copies it back from the assigned text.
  void Restore(const TPlace &place);
  void Repair(std::string_view assigned);

private:
  bool SettleOwed(std::size_t end);
  void Reset(); // the state of a markup not read yet
  void EraseAt(std::size_t offset);
  // Notes a deletion at offset in the remaining markup for Place: the
  // characters after it move one place to the front.
  void NoteDeleted(std::size_t offset);
  // Makes the pending deletions before offset end; true when there were any.
  bool Compact(std::size_t end);
  bool Pending(std::size_t offset) const;
  std::size_t PendingBefore(std::size_t offset) const;
  // Offset of the first "<#" at or after FHashFrom, or npos (then no group can
  // ever appear again).
  std::size_t NextGroup();
  std::size_t FindGroup() const;

  std::string FBuf;
  std::size_t FPos = 0;
  std::size_t FHashFrom = 0;                     // offset from FPos before which no "<#" starts
  std::size_t FGroupAt = std::string_view::npos; // cached NextGroup(), or npos when unknown
  std::size_t FGtFrom = 0;                       // offset from FPos: no ">" between FHashFrom and here
  bool FNoGt = false;                            // no ">" after FHashFrom
  bool FNoHash = false;                          // no "<#" left
  std::size_t FOwed = 0;                         // rewrite steps taken but not applied yet
  // Positions in FBuf of the ">" characters deleted but still in place, in
  // increasing order, all at or after FPos and before FPos + FGtFrom.
  std::deque<std::size_t> FPending;
  // Where the remaining markup came from: the characters consumed and deleted
  // since the text was assigned, and one past the last offset in the remaining
  // markup before which a rewrite deleted a character, or 0 when every
  // deletion lies behind its front (the remaining markup is then the assigned
  // text from offset FConsumed + FDeleted on).
  std::size_t FConsumed = 0, FDeleted = 0, FDeletedAhead = 0;
  // One past the last buffer position a rewrite changed since Restore.
  std::size_t FChangedEnd = 0;
  std::size_t FRestoredAt = 0;
};

} // namespace vesket
