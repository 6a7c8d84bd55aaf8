/*
 * Checks, matches and splits the handheld's DOS names. Matching lays pattern and name out in 11
 * fixed positions and compares them one by one, while split_short_path reduces a path to folded
 * directories and a last part. Only split_short_path folds by itself; the checks accept lower case
 * and the matching compares exactly, so fold both sides first.
 */
#include "sim/short_names.h"

#include <array>

namespace sim {
namespace {

constexpr std::string_view FORBIDDEN = "+,;=[]*?<>|\"/\\:.";
constexpr std::size_t BASE_LENGTH = 8;
constexpr std::size_t EXTENSION_LENGTH = 3;

bool is_name_char(char c, bool pattern) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte <= 0x20 || byte >= 0x7F) return false;
  // The wildcards are in FORBIDDEN too, so a pattern has to let them through before that lookup.
  if (pattern && (c == '*' || c == '?')) return true;
  return FORBIDDEN.find(c) == std::string_view::npos;
}

bool is_part(std::string_view part, std::size_t longest, bool pattern) {
  if (part.empty() || part.size() > longest) return false;
  for (char c : part) {
    if (!is_name_char(c, pattern)) return false;
  }
  return true;
}

// The 11 positions of a name as a directory entry holds them, blank-padded;
// a "*" in a pattern fills the rest of its part with "?".
using Slots = std::array<char, BASE_LENGTH + EXTENSION_LENGTH>;

void fill_slots(std::string_view part, char* slots, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) slots[i] = ' ';
  for (std::size_t i = 0; i < part.size() && i < width; ++i) {
    if (part[i] == '*') {
      for (std::size_t j = i; j < width; ++j) slots[j] = '?';
      return;
    }
    slots[i] = part[i];
  }
}

Slots to_slots(std::string_view name) {
  Slots slots{};
  const auto dot = name.find('.');
  fill_slots(name.substr(0, dot), slots.data(), BASE_LENGTH);
  fill_slots(dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1),
             slots.data() + BASE_LENGTH, EXTENSION_LENGTH);
  return slots;
}

}  // namespace

std::string fold_name(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return folded;
}

bool is_short_name(std::string_view name, bool pattern) {
  const auto dot = name.find('.');
  if (dot == std::string_view::npos) return is_part(name, BASE_LENGTH, pattern);
  return is_part(name.substr(0, dot), BASE_LENGTH, pattern) &&
         is_part(name.substr(dot + 1), EXTENSION_LENGTH, pattern);
}

bool short_name_matches(std::string_view pattern, std::string_view name) {
  // Besides refusing bad names, this ensures that both parts fit their slots, so that nothing is
  // cut off by to_slots.
  if (!is_short_name(pattern, true) || !is_short_name(name)) return false;
  const Slots wanted = to_slots(pattern);
  const Slots given = to_slots(name);
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    // A "?" also accepts the blank padding, so A?.TXT matches A.TXT; any other character must be
    // equal in its position.
    if (wanted[i] != '?' && wanted[i] != given[i]) return false;
  }
  return true;
}

std::optional<ShortPath> split_short_path(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':') path.remove_prefix(2);
  ShortPath result;
  for (;;) {
    // Each round takes one directory off the front: C:\DOS\..\QX\a.txt pushes DOS, drops it again,
    // pushes QX and leaves A.TXT as the last part.
    const auto backslash = path.find('\\');
    if (backslash == std::string_view::npos) break;
    const std::string part = fold_name(path.substr(0, backslash));
    path.remove_prefix(backslash + 1);
    // A leading or doubled backslash gives an empty part, so \DOS and DOS lead to the same place.
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!result.directories.empty()) result.directories.pop_back();
      continue;
    }
    if (!is_short_name(part)) return std::nullopt;
    result.directories.push_back(part);
  }
  // The last part is not checked here: it may be empty, a pattern, ".." or no short name at all,
  // and the caller has to decide.
  result.final_part = fold_name(path);
  // A name that ends in a dot has no extension: README. is README.
  const std::string& last = result.final_part;
  if (last.size() > 1 && last.back() == '.' && last != "..") result.final_part.pop_back();
  return result;
}

}  // namespace sim
