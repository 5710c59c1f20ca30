#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace engine {

// Files a player or a script names on the command line (settings, input scripts) are read whole, so
// they must be regular files of a sensible size: a FIFO or a device (/dev/zero) would never end.
constexpr std::uintmax_t kSmallFileLimit = 4u << 20;

// What is wrong with reading `path` as a small file ("is not a regular file", "is larger than 4 MiB",
// or why it cannot be opened); empty when it can be read. Never blocks, never reads the contents.
std::string smallFileProblem(const std::string& path, std::uintmax_t limit = kSmallFileLimit);

// The whole file, or nothing with `problem` set as above. The limit holds while reading too, for a
// file that grows or that reports no size.
std::optional<std::string> readSmallFile(const std::string& path, std::string& problem,
                                         std::uintmax_t limit = kSmallFileLimit);

}  // namespace engine
