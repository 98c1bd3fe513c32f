#pragma once
// Picture sources of vesket-render: the decoder, an image list for "idx:"
// images made from a folder (--images), raw-data resources for res://
// pictures made from a folder (--resources), and the picture cache.

#include "vesket/pictures/webpicture_cache.h"
#include "vesket/platform/imagelist.h"

#include <memory>
#include <string>

namespace vesket::render {

struct TPictureSources {
  std::unique_ptr<TImageList> Images; // none without --images
  TWebPictureCache Pictures;
};

// Installs the Qt picture decoder and, with resourcesDir, the files of that
// folder as raw-data resources; with imagesDir, decodes the pictures of that
// folder, sorted by file name, into an image list of the first one's size
// (the others cut or padded from their top-left corner). Files of imagesDir
// that are not pictures are skipped with a warning. A folder that cannot be
// read raises vesket::Exception.
std::unique_ptr<TPictureSources> LoadPictureSources(const std::string &imagesDir, const std::string &resourcesDir);

} // namespace vesket::render
