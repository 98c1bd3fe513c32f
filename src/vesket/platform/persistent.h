#pragma once
// TPersistent: the root of the objects that can copy one another with Assign.

#include "vesket/platform/object.h"

namespace vesket {

class TPersistent : public TObject {
public:
  TPersistent() = default;
  TPersistent(const TPersistent &) = delete;
  TPersistent &operator=(const TPersistent &) = delete;
  ~TPersistent() override = default;

  // Copies source into this object. A source of a kind this object does not
  // know, or none, is the derived class's business; the root does nothing.
  virtual void Assign(const TPersistent *source) { (void)source; }
};

} // namespace vesket
