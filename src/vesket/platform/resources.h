#pragma once
// Named raw-data resources: blocks of bytes stored with the program under a
// name. The CMake function vesket_add_resources (cmake/VesketResources.cmake)
// compiles files into a program; tests and tools may install other providers.
//
// Names are matched with ASCII letters compared without case, as the
// platform's resource names are: "bmpimg" finds BMPIMG. A name yields exactly
// the stored bytes; a missing name yields nothing.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vesket {

// The bytes of one resource. Keeper holds them alive for as long as the block
// is kept, even when its provider is replaced meanwhile.
struct TResourceBlock {
  std::shared_ptr<const void> Keeper;
  std::span<const std::uint8_t> Bytes;
};

class TResourceProvider {
public:
  virtual ~TResourceProvider() = default;
  virtual std::optional<TResourceBlock> Find(std::string_view name) = 0;
};

// Resources held in memory, by name: what tests and vesket-render --resources
// install.
class TMemoryResources : public TResourceProvider {
public:
  void Add(std::string_view name, std::vector<std::uint8_t> bytes);
  // Adds every regular file of dir, named by its file name without extension,
  // upper-cased ("bmpimg.bmp" -> BMPIMG); of files sharing a name, the first
  // in file-name order. Raises Exception when dir or a file cannot be read.
  void AddDirectory(const std::string &dir);
  std::optional<TResourceBlock> Find(std::string_view name) override;
  std::size_t Count() const { return FBlocks.size(); }

private:
  std::map<std::string, std::shared_ptr<const std::vector<std::uint8_t>>> FBlocks; // upper-cased names
};

// Finds a resource: in the installed provider when there is one, otherwise
// among the resources compiled into the program.
std::optional<TResourceBlock> FindResource(std::string_view name);

// Installs a provider in place of the compiled-in resources; nullptr goes back
// to them. Returns the provider that was installed before.
std::shared_ptr<TResourceProvider> InstallResourceProvider(std::shared_ptr<TResourceProvider> provider);

// Used by the code that vesket_add_resources generates: registers a block of
// static storage under a name at start-up.
void RegisterCompiledResource(std::string_view name, const std::uint8_t *data, std::size_t size);

} // namespace vesket
