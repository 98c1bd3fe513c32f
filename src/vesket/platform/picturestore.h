#pragma once
// Picture stores besides files and the program's raw-data resources, named by
// sources of their own form. The Qt backend (vesket/platform/qt/qt_pictures.h)
// reads Qt resources: ":/icons/logo.png" and "qrc:/icons/logo.png". A picture
// of such a store goes through the label's picture cache as a file does
// (vesket/pictures/webpicture.h); without a store installed, those sources
// are no pictures at all.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace vesket {

class TPictureStore {
public:
  virtual ~TPictureStore() = default;
  // Whether source names a picture of this store.
  virtual bool Claims(std::string_view source) = 0;
  // The bytes of the picture source names; nothing when the store has none.
  // Never raises.
  virtual std::optional<std::vector<std::uint8_t>> Read(std::string_view source) = 0;
};

// The installed store, or nullptr when none is installed.
std::shared_ptr<TPictureStore> PictureStore();
// Installs store (nullptr: none); returns the one installed before.
std::shared_ptr<TPictureStore> InstallPictureStore(std::shared_ptr<TPictureStore> store);

} // namespace vesket
