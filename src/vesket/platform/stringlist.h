#pragma once
// TStringList: a list of lines with change notification. Every change of the
// lines (adding, inserting, replacing, deleting, clearing, assigning, setting the
// text) raises OnChanging before and OnChange after it, once per change; between
// BeginUpdate and the matching EndUpdate the notifications wait, and EndUpdate
// raises one OnChange for the whole batch.
//
// Clearing an empty list changes nothing and raises nothing. Assign always
// raises exactly one OnChange, also when the lines stay the same.

#include "vesket/platform/object.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vesket {

class TStringList : public TObject {
public:
  TStringList() = default;
  TStringList(const TStringList &) = delete;
  TStringList &operator=(const TStringList &) = delete;

  int Count() const { return static_cast<int>(FLines.size()); }
  bool Empty() const { return FLines.empty(); }
  // The line at index; an index outside 0..Count-1 raises EListError.
  const std::string &Strings(int index) const;
  const std::string &operator[](int index) const { return Strings(index); }
  const std::vector<std::string> &Lines() const { return FLines; }

  // Returns the index of the new line.
  int Add(std::string line);
  void Insert(int index, std::string line); // index 0..Count
  void Put(int index, std::string line);
  void Delete(int index);
  void Clear();
  // Copies the lines of source (one change notification).
  void Assign(const TStringList &source);
  void Assign(const std::vector<std::string> &lines);
  void AddStrings(const std::vector<std::string> &lines);
  // First index of a line equal to s (exact), or -1.
  int IndexOf(std::string_view s) const;

  // The lines joined, each followed by a line feed; setting splits at CR LF,
  // LF or CR (a final terminator adds no empty line).
  std::string Text() const;
  void SetText(std::string_view text);

  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return FUpdateCount; }
  // Grows with every change of the lines, announced or not (inside
  // BeginUpdate and EndUpdate too, and with every BeginUpdate): equal
  // revisions, equal lines.
  std::uint64_t Revision() const { return FRevision; }

  TNotifyEvent OnChanging;
  TNotifyEvent OnChange;

private:
  void Changing();
  void Changed();
  void CheckIndex(int index, int limit) const;

  std::vector<std::string> FLines;
  int FUpdateCount = 0;
  std::uint64_t FRevision = 0;
};

} // namespace vesket
