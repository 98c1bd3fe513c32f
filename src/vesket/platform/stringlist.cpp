/*
 * Keeps the lines in a vector and wraps each single change between Changing and Changed. Both fire
 * their events only while no BeginUpdate is open, but Changed always advances FRevision.
 * BeginUpdate fires OnChanging on the outermost call, and EndUpdate fires OnChange when the count
 * returns to 0. This gives batch operations such as Assign, AddStrings and SetText one pair of
 * notifications. Index checks run before Changing, so a bad index raises with no event at all.
 */
#include "vesket/platform/stringlist.h"

#include "vesket/platform/sysutils.h"

namespace vesket {

void TStringList::CheckIndex(int index, int limit) const {
  // Callers pass Count for access and Count + 1 for Insert. With 3 lines, Insert accepts 0..3,
  // where 3 appends.
  if (index < 0 || index >= limit)
    throw EListError(index);
}

const std::string &TStringList::Strings(int index) const {
  CheckIndex(index, Count());
  return FLines[static_cast<std::size_t>(index)];
}

void TStringList::Changing() {
  if (FUpdateCount == 0 && OnChanging)
    OnChanging(this);
}

void TStringList::Changed() {
  // The revision advances even while an update is open, when no event fires.
  ++FRevision;
  if (FUpdateCount == 0 && OnChange)
    OnChange(this);
}

int TStringList::Add(std::string line) {
  Changing();
  FLines.push_back(std::move(line));
  Changed();
  return Count() - 1;
}

void TStringList::Insert(int index, std::string line) {
  CheckIndex(index, Count() + 1);
  Changing();
  FLines.insert(FLines.begin() + index, std::move(line));
  Changed();
}

void TStringList::Put(int index, std::string line) {
  CheckIndex(index, Count());
  Changing();
  FLines[static_cast<std::size_t>(index)] = std::move(line);
  Changed();
}

void TStringList::Delete(int index) {
  CheckIndex(index, Count());
  Changing();
  FLines.erase(FLines.begin() + index);
  Changed();
}

void TStringList::Clear() {
  if (FLines.empty())
    return;
  Changing();
  FLines.clear();
  Changed();
}

void TStringList::Assign(const TStringList &source) {
  // Self-assignment changes nothing but still raises one OnChanging and OnChange pair, as Assign
  // promises.
  if (&source == this) {
    BeginUpdate();
    EndUpdate();
    return;
  }
  Assign(source.FLines);
}

void TStringList::Assign(const std::vector<std::string> &lines) {
  // Copy first: the source may be our own lines.
  std::vector<std::string> copy = lines;
  BeginUpdate();
  FLines = std::move(copy);
  EndUpdate();
}

void TStringList::AddStrings(const std::vector<std::string> &lines) {
  // Copied first because lines may be FLines itself, and appending to the vector being walked
  // would invalidate the walk.
  std::vector<std::string> copy = lines;
  BeginUpdate();
  for (auto &line : copy)
    FLines.push_back(std::move(line));
  EndUpdate();
}

int TStringList::IndexOf(std::string_view s) const {
  for (std::size_t i = 0; i < FLines.size(); ++i)
    if (FLines[i] == s)
      return static_cast<int>(i);
  return -1;
}

std::string TStringList::Text() const {
  std::string out;
  for (const auto &line : FLines) {
    out += line;
    out += '\n';
  }
  return out;
}

void TStringList::SetText(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Each CR, LF or CR LF ends a line. "a\r\nb\rc\n" gives "a", "b", "c", and "a\n\nb" gives "a",
  // "", "b". The loop stops once start reaches the end, so a final terminator adds no empty line,
  // and empty text gives no lines.
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
    if (text[end] == '\r' && start < text.size() && text[start] == '\n')
      ++start;
  }
  Assign(lines);
}

void TStringList::BeginUpdate() {
  ++FRevision; // what follows may change the lines without a Changed of its own
  if (FUpdateCount == 0)
    Changing();
  ++FUpdateCount;
}

void TStringList::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate is ignored.
  if (FUpdateCount == 0)
    return;
  if (--FUpdateCount == 0)
    Changed();
}

} // namespace vesket
