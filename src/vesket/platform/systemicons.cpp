#include "vesket/platform/systemicons.h"

#include <mutex>

namespace vesket {

namespace {

// Stands in when no desktop service is installed: the sizes of the system
// lists, no icons, number 0 for every name.
class TNoSystemIcons : public TSystemIcons {
public:
  int IconOfPath(const std::string &) override { return 0; }
  int IconOfType(const std::string &) override { return 0; }
  TImageList &ImageList(bool large) override { return large ? FLarge : FSmall; }

private:
  TImageList FSmall{16, 16};
  TImageList FLarge{32, 32};
};

std::mutex &IconsMutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<TSystemIcons> &Installed() {
  static std::shared_ptr<TSystemIcons> icons;
  return icons;
}

} // namespace

std::shared_ptr<TSystemIcons> SystemIcons() {
  std::lock_guard lock(IconsMutex());
  if (!Installed())
    Installed() = std::make_shared<TNoSystemIcons>();
  return Installed();
}

bool SystemIconsInstalled() {
  std::lock_guard lock(IconsMutex());
  return Installed() && !dynamic_cast<TNoSystemIcons *>(Installed().get());
}

std::shared_ptr<TSystemIcons> InstallSystemIcons(std::shared_ptr<TSystemIcons> icons) {
  std::lock_guard lock(IconsMutex());
  std::swap(Installed(), icons);
  return icons;
}

} // namespace vesket
