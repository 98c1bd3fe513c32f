#pragma once
// TObject, the root of our class library's objects, and TNotifyEvent, the
// plain event every object can raise with itself as Sender.

#include <functional>

namespace vesket {

class TObject {
public:
  virtual ~TObject() = default;
};

// An event is a callable that is invoked synchronously, and only when assigned.
using TNotifyEvent = std::function<void(TObject *Sender)>;

} // namespace vesket
