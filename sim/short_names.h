#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The handheld's file names: 8.3 names in upper case (a base of 1 to 8
// characters, optionally a dot and an extension of 1 to 3), plain ASCII, in
// DOS paths with an optional drive and "\" between directories.
namespace sim {

std::string fold_name(std::string_view name);

// pattern allows the wildcards * and ?.
bool is_short_name(std::string_view name, bool pattern = false);

// DOS wildcard matching: "*" fills the rest of the base or extension, "?"
// matches one character or none at the end of its part; "*.*" matches every
// name, "*" alone the names without an extension. Both sides folded.
bool short_name_matches(std::string_view pattern, std::string_view name);

struct ShortPath {
  std::vector<std::string> directories;  // from the root of the drive, folded
  std::string final_part;                // folded; may be empty
};

// Splits a DOS path: the drive prefix is dropped, "." and ".." are followed
// without leaving the root, every directory must be a short name. A path
// with a directory that is not one gives nothing.
std::optional<ShortPath> split_short_path(std::string_view path);

}  // namespace sim
