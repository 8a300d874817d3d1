#pragma once
// Reading the JSON source of a build: a regular file of bounded size. A FIFO would block the
// build for ever and a device such as /dev/zero would fill memory without end.
#include <cstddef>
#include <optional>
#include <string>

namespace kvb {

// Far beyond any real map source (the sample maps are a few kilobytes).
constexpr std::size_t kMaxJsonSourceBytes = 64 * 1024 * 1024;

// The whole file into `bytes`; otherwise the message that says why not, naming the file.
std::optional<std::string> ReadJsonSource(const std::string& path, std::string& bytes);

}  // namespace kvb
