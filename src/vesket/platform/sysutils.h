#pragma once
// The general exception class of our class library, and the list index error.

#include <stdexcept>
#include <string>

namespace vesket {

// Every failure this library reports to a user is an Exception carrying the
// message shown to them, word for word.
class Exception : public std::runtime_error {
public:
  explicit Exception(const std::string &message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// An index outside 0 .. Count - 1 of a list:
//   "List index out of bounds (5)"
class EListError : public Exception {
public:
  explicit EListError(int index) : Exception("List index out of bounds (" + std::to_string(index) + ")") {}
};

} // namespace vesket
