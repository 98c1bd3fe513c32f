/*
 * Keeps named byte blocks in two places: a map of compiled-in spans filled by
 * RegisterCompiledResource, and an optional provider installed under a mutex. FindResource asks
 * the installed provider when there is one, and looks in the compiled map only when there is none.
 * Every key is upper-cased in ASCII, so lookups ignore letter case. TMemoryResources owns its
 * blocks through shared pointers, and each TResourceBlock it returns carries one of them as
 * Keeper.
 */
#include "vesket/platform/resources.h"

#include "vesket/platform/streams.h"
#include "vesket/platform/sysutils.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

namespace vesket {

namespace {

// Only a-z are shifted by 32 to A-Z; every other byte passes unchanged, so "img_2.x" becomes
// "IMG_2.X".
std::string UpperName(std::string_view name) {
  std::string s(name);
  for (char &c : s)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 32);
  return s;
}

struct TCompiled {
  std::map<std::string, std::span<const std::uint8_t>> Blocks;
};

// Built on first use, so registrations from static initialisers in any order
// find it.
TCompiled &Compiled() {
  static TCompiled compiled;
  return compiled;
}

std::mutex &ProviderMutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<TResourceProvider> &Installed() {
  static std::shared_ptr<TResourceProvider> provider;
  return provider;
}

} // namespace

void TMemoryResources::Add(std::string_view name, std::vector<std::uint8_t> bytes) {
  // A repeated name replaces the earlier block; blocks already handed out stay alive through their
  // Keeper.
  FBlocks[UpperName(name)] = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

void TMemoryResources::AddDirectory(const std::string &dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec)
    throw Exception("Cannot read the resource folder \"" + dir + "\": " + ec.message());
  std::vector<fs::path> files;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec)
      throw Exception("Cannot read the resource folder \"" + dir + "\": " + ec.message());
    if (it->is_regular_file(ec))
      files.push_back(it->path());
  }
  // In file-name order; of files that share a name ("a.bmp", "a.gif") the
  // first keeps it.
  std::sort(files.begin(), files.end(),
            [](const fs::path &a, const fs::path &b) { return a.filename().string() < b.filename().string(); });
  for (const fs::path &file : files) {
    // Skips a name already present, whether it came from an earlier file in this sorted list or
    // from an earlier Add or AddDirectory.
    if (FBlocks.contains(UpperName(file.stem().string())))
      continue;
    TMemoryStream bytes;
    bytes.LoadFromFile(file.string());
    Add(file.stem().string(), bytes.Bytes());
  }
}

std::optional<TResourceBlock> TMemoryResources::Find(std::string_view name) {
  const auto it = FBlocks.find(UpperName(name));
  if (it == FBlocks.end())
    return std::nullopt;
  return TResourceBlock{it->second, std::span<const std::uint8_t>(*it->second)};
}

std::optional<TResourceBlock> FindResource(std::string_view name) {
  std::shared_ptr<TResourceProvider> provider;
  {
    std::lock_guard lock(ProviderMutex());
    // The copied pointer keeps the provider alive while Find runs outside the lock, even if
    // InstallResourceProvider replaces it meanwhile.
    provider = Installed();
  }
  if (provider)
    return provider->Find(name);
  const auto &blocks = Compiled().Blocks;
  const auto it = blocks.find(UpperName(name));
  if (it == blocks.end())
    return std::nullopt;
  // Compiled blocks live in static storage, so the block needs no Keeper.
  return TResourceBlock{nullptr, it->second};
}

std::shared_ptr<TResourceProvider> InstallResourceProvider(std::shared_ptr<TResourceProvider> provider) {
  std::lock_guard lock(ProviderMutex());
  // After the swap, the parameter holds the previous provider, which is what gets returned.
  std::swap(Installed(), provider);
  return provider;
}

void RegisterCompiledResource(std::string_view name, const std::uint8_t *data, std::size_t size) {
  Compiled().Blocks[UpperName(name)] = std::span<const std::uint8_t>(data, size);
}

} // namespace vesket
