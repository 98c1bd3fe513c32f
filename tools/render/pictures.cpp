/*
 * Builds the tool's picture sources: installs the Qt decoder, optionally registers a folder's
 * files as raw-data resources, and decodes another folder's files into one image list. FilesOf
 * lists that folder in file-name order, and LoadPictureSources decodes each file in turn.
 */
#include "tools/render/pictures.h"

#include "vesket/platform/qt/qt_decoder.h"
#include "vesket/platform/resources.h"
#include "vesket/platform/streams.h"
#include "vesket/platform/sysutils.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace vesket::render {

namespace {

// Keeps only regular files and sorts them by file name as plain strings, so the list order does
// not depend on the directory's own order.
std::vector<std::filesystem::path> FilesOf(const std::string &dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec)
    throw Exception("cannot read the folder " + dir + ": " + ec.message());
  std::vector<fs::path> files;
  // The error_code overload of increment reports a failed step through ec, which the next pass
  // turns into vesket::Exception.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec)
      throw Exception("cannot read the folder " + dir + ": " + ec.message());
    if (it->is_regular_file(ec))
      files.push_back(it->path());
  }
  std::sort(files.begin(), files.end(),
            [](const fs::path &a, const fs::path &b) { return a.filename().string() < b.filename().string(); });
  return files;
}

} // namespace

std::unique_ptr<TPictureSources> LoadPictureSources(const std::string &imagesDir, const std::string &resourcesDir) {
  InstallQtPictureDecoder();
  auto sources = std::make_unique<TPictureSources>();

  if (!resourcesDir.empty()) {
    auto resources = std::make_shared<TMemoryResources>();
    resources->AddDirectory(resourcesDir);
    InstallResourceProvider(resources);
  }

  if (!imagesDir.empty()) {
    TQtPictureDecoder decoder;
    for (const auto &file : FilesOf(imagesDir)) {
      TMemoryStream bytes;
      bytes.LoadFromFile(file.string());
      TDecodeResult decoded = decoder.Decode(bytes.Memory());
      // Skipped files take no slot, so idx: numbers count only the files that decoded.
      if (decoded.Status != TDecodeStatus::Ok || decoded.Pixmap.Empty()) {
        std::fprintf(stderr, "vesket-render: warning: %s is not a picture; left out of --images\n",
                     file.string().c_str());
        continue;
      }
      // The first file that decodes sets the list's width and height.
      if (!sources->Images)
        sources->Images = std::make_unique<TImageList>(decoded.Pixmap.Width, decoded.Pixmap.Height);
      sources->Images->Add(decoded.Pixmap);
    }
    if (!sources->Images)
      sources->Images = std::make_unique<TImageList>(16, 16); // an empty list: every idx: takes no room
  }
  return sources;
}

} // namespace vesket::render
