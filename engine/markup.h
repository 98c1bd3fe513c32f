#pragma once
// TMarkup: the markup still to be laid out. Consuming advances a position
// instead of deleting from the front of a string, and the "<#" rewrite keeps a
// lower bound of where the next group can start, so a whole call stays linear
// in the length of the markup.

#include <cstddef>
#include <string>
#include <string_view>

namespace vesket {

class TMarkup {
public:
  TMarkup() = default;
  explicit TMarkup(std::string text) : FBuf(std::move(text)) {}

  std::string_view View() const { return std::string_view(FBuf).substr(FPos); }
  bool Empty() const { return FPos >= FBuf.size(); }
  std::size_t Size() const { return FBuf.size() - FPos; }
  char At(std::size_t i) const { return FBuf[FPos + i]; } // i counted from 0
  bool StartsWith(char c) const { return !Empty() && FBuf[FPos] == c; }
  // Offset (from 0) of the first c, or npos.
  std::size_t Find(char c) const;
  bool Contains(char c) const { return Find(c) != std::string_view::npos; }

  // Drops n characters from the front.
  void Consume(std::size_t n);
  void Clear();
  void Assign(std::string text);

  // At the first "<#": deletes the "<", then the first ">" after it.
  //   x <#1> y   becomes   x #1 y
  void HashTagStep();

private:
  void EraseAt(std::size_t offset);
  std::string FBuf;
  std::size_t FPos = 0;
  std::size_t FHashFrom = 0; // offset from FPos before which no "<#" can start
  bool FNoHash = false;      // no "<#" left: none can appear again
};

} // namespace vesket
