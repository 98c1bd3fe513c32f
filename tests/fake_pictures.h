#pragma once
// Test stand-ins for the picture services, without Qt.
//
// TFakeDecoder is a real decoder for the 24-bit uncompressed BMP files the
// fixtures use (bottom-up rows, checked sizes); for JPEG and GIF it reads only
// the declared size from the header and answers a grey picture of that size.
// Data starting with "FAIL" decodes to nothing (TDecodeStatus::Failed);
// anything else is an invalid format. It counts its calls.

#include "vesket/platform/device.h"
#include "vesket/platform/fixed/fixed_device.h"
#include "vesket/platform/picturedecoder.h"
#include "vesket/platform/resources.h"
#include "vesket/platform/systemicons.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vesket::testing {

inline std::vector<std::uint8_t> ReadFileBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string DataPath(const std::string &name) { return std::string(VESKET_TEST_DATA) + "/" + name; }

class TFakeDecoder : public TPictureDecoder {
public:
  int Calls = 0;
  std::uint64_t MaxBytes = DefaultMaxDataSize; // what MaxDataSize answers

  std::uint64_t MaxDataSize() const override { return MaxBytes; }

  TDecodeResult Decode(std::span<const std::uint8_t> d) override {
    ++Calls;
    TDecodeResult r;
    r.Status = TDecodeStatus::InvalidFormat;
    auto u16le = [&](std::size_t i) { return d[i] | (d[i + 1] << 8); };
    auto u32le = [&](std::size_t i) { return std::uint32_t(u16le(i)) | (std::uint32_t(u16le(i + 2)) << 16); };
    if (d.size() >= 4 && std::memcmp(d.data(), "FAIL", 4) == 0) {
      r.Status = TDecodeStatus::Failed;
    } else if (d.size() >= 54 && d[0] == 'B' && d[1] == 'M') {
      const std::int32_t w = static_cast<std::int32_t>(u32le(18)), h = static_cast<std::int32_t>(u32le(22));
      const std::uint32_t offset = u32le(10);
      if (u16le(28) != 24 || w <= 0 || h <= 0 || w > 4096 || h > 4096)
        return r;
      const std::size_t row = (static_cast<std::size_t>(w) * 3 + 3) & ~std::size_t{3};
      if (offset > d.size() || d.size() - offset < row * static_cast<std::size_t>(h))
        return r;
      r.Pixmap = TPixmap(w, h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const std::uint8_t *p = d.data() + offset + row * static_cast<std::size_t>(h - 1 - y) + 3 * x;
          r.Pixmap.At(x, y) = 0xFF000000u | (p[2] << 16) | (p[1] << 8) | p[0];
        }
      r.Status = TDecodeStatus::Ok;
    } else if (d.size() >= 10 && std::memcmp(d.data(), "GIF8", 4) == 0) {
      r.Pixmap = TPixmap(u16le(6), u16le(8), 0xFF808080u);
      r.Status = r.Pixmap.Empty() ? TDecodeStatus::InvalidFormat : TDecodeStatus::Ok;
    } else if (d.size() >= 4 && d[0] == 0xFF && d[1] == 0xD8) {
      for (std::size_t i = 2; i + 9 < d.size();) {
        if (d[i] != 0xFF)
          break;
        const int marker = d[i + 1];
        const std::size_t length = (d[i + 2] << 8) | d[i + 3];
        if (marker == 0xC0) {
          r.Pixmap = TPixmap((d[i + 7] << 8) | d[i + 8], (d[i + 5] << 8) | d[i + 6], 0xFF808080u);
          r.Status = TDecodeStatus::Ok;
          break;
        }
        i += 2 + length;
      }
    }
    return r;
  }
};

// Installs a fake decoder and a set of in-memory resources for its lifetime;
// puts the services that were there back afterwards.
class TPictureServices {
public:
  std::shared_ptr<TFakeDecoder> Decoder = std::make_shared<TFakeDecoder>();
  std::shared_ptr<TMemoryResources> Resources = std::make_shared<TMemoryResources>();

  explicit TPictureServices(bool withResources = true) {
    FDecoder = InstallPictureDecoder(Decoder);
    if (withResources)
      FResources = InstallResourceProvider(Resources);
    FRestoreResources = withResources;
  }
  ~TPictureServices() {
    InstallPictureDecoder(FDecoder);
    if (FRestoreResources)
      InstallResourceProvider(FResources);
  }
  TPictureServices(const TPictureServices &) = delete;
  TPictureServices &operator=(const TPictureServices &) = delete;

private:
  std::shared_ptr<TPictureDecoder> FDecoder;
  std::shared_ptr<TResourceProvider> FResources;
  bool FRestoreResources = false;
};

// A fresh directory under the system's temporary one, removed with all it
// holds at the end.
class TTempDir {
public:
  TTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vesket-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
      throw std::runtime_error("cannot make a temporary directory");
    FPath = pattern;
  }
  ~TTempDir() {
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
  }
  TTempDir(const TTempDir &) = delete;
  TTempDir &operator=(const TTempDir &) = delete;

  const std::string &Path() const { return FPath; }
  // Writes bytes to the file name inside; returns its path.
  std::string Write(const std::string &name, const std::vector<std::uint8_t> &bytes) const {
    const std::string path = FPath + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  // A file of size bytes that holds no data blocks (a sparse file).
  std::string Sparse(const std::string &name, std::uintmax_t size) const {
    const std::string path = Write(name, {});
    std::filesystem::resize_file(path, size);
    return path;
  }

private:
  std::string FPath;
};

// A GIF header declaring width x height: enough for the fake decoder.
inline std::vector<std::uint8_t> GifOfSize(int width, int height) {
  std::vector<std::uint8_t> g = {'G', 'I', 'F', '8', '9', 'a'};
  g.push_back(static_cast<std::uint8_t>(width & 0xFF));
  g.push_back(static_cast<std::uint8_t>(width >> 8));
  g.push_back(static_cast<std::uint8_t>(height & 0xFF));
  g.push_back(static_cast<std::uint8_t>(height >> 8));
  g.insert(g.end(), {0, 0, 0, 0x3B});
  return g;
}

// A fixed device that also keeps the pixels of every picture drawn.
class TPixelDevice : public TFixedDevice {
public:
  std::vector<TPixmap> Drawn;
  void DrawPixmap(const TRect &r, const TPixmap &pixmap, std::string_view source) override {
    Drawn.push_back(pixmap);
    TFixedDevice::DrawPixmap(r, pixmap, source);
  }
};

// The image ops of a trace.
inline std::vector<TTraceOp> ImageOps(const TTrace &trace) {
  std::vector<TTraceOp> out;
  for (const TTraceOp &op : trace.Ops())
    if (op.Kind == TTraceOp::Image)
      out.push_back(op);
  return out;
}

} // namespace vesket::testing
