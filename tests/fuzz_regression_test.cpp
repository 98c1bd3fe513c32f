// Replays the fuzz inputs kept under fuzz/regressions/render: inputs that once
// hung or crashed the engine must lay out and leave the canvas as it was.

#include "fuzz/render_input.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

std::vector<std::filesystem::path> KeptInputs() {
  std::vector<std::filesystem::path> files;
  for (const auto &entry : std::filesystem::directory_iterator(VESKET_FUZZ_REGRESSIONS "/render"))
    if (entry.is_regular_file())
      files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

} // namespace

TEST(FuzzRegressions, KeptRenderInputsLayOut) {
  const std::vector<std::filesystem::path> files = KeptInputs();
  ASSERT_FALSE(files.empty()) << "no kept inputs under " VESKET_FUZZ_REGRESSIONS;
  for (const auto &file : files) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(vesket::fuzz::RunRenderInput(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size()))
        << file;
  }
}
