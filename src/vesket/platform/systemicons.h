#pragma once
// The system-icon service: icons for files, folders, file types and a fixed
// list of standard icons, in a small (16 x 16) and a large (32 x 32) system
// image list. The Qt backend (vesket/platform/qt/qt_icons.h) takes them from the
// desktop's file-icon provider; tests install their own.
//
// Icon numbers below FixedIconCount always mean the same standard icon
// (docs/markup-images.md lists them); numbers given out for files, folders and
// types follow. A number the lists do not hold draws nothing.

#include "vesket/platform/imagelist.h"

#include <memory>
#include <string>

namespace vesket {

// The standard icons at fixed numbers.
enum TStandardIcon {
  siFile = 0,   // a document of no known type
  siFolder = 1, // a closed folder
  siFolderOpen = 2,
  siDrive = 3, // a disk drive
  siComputer = 4,
  siDesktop = 5,
  siTrash = 6,
  siNetwork = 7,
  FixedIconCount = 8
};

class TSystemIcons {
public:
  virtual ~TSystemIcons() = default;
  // The icon number of an existing file or folder.
  virtual int IconOfPath(const std::string &path) = 0;
  // The icon number of the file type a name implies; the disk is not touched.
  virtual int IconOfType(const std::string &name) = 0;
  // The system image list: 16 x 16 (small) or 32 x 32 (large). Numbers given
  // out by IconOfPath and IconOfType are valid in both.
  virtual TImageList &ImageList(bool large) = 0;
};

// The installed service. When none is installed, a built-in stand-in answers:
// two empty lists of 16 x 16 and 32 x 32, and icon number 0 for every name.
std::shared_ptr<TSystemIcons> SystemIcons();
// Whether a service is installed (not the stand-in).
bool SystemIconsInstalled();
// Installs icons (nullptr: back to the stand-in); returns the one before.
std::shared_ptr<TSystemIcons> InstallSystemIcons(std::shared_ptr<TSystemIcons> icons);

} // namespace vesket
