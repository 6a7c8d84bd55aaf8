#include "platform/dos/short_names.h"

#include <cstddef>
#include <cstdint>
#include <set>

#include "platform/dos/control_bytes.h"
#include "platform/dos/cp437.h"
#include "platform/dos/fold_upper.h"

namespace dos {
namespace {

constexpr std::size_t BASE_CHARS = 8;
constexpr std::size_t EXTENSION_CHARS = 3;
// A generated base: up to three characters of the long name's base, "~" and
// four characters of a hash of the whole long name.
constexpr std::size_t KEPT_BASE_CHARS = 3;
constexpr std::size_t HASH_CHARS = 4;
constexpr std::string_view HASH_DIGITS = "0123456789ABCDEFGHIJKLMNOPQRSTUV";  // five bits each
// Far more tries than the 2^20 hashes that one basis has.
constexpr unsigned LAST_ATTEMPT = 1U << 24;

bool is_valid_name_char(char ch) {
  const auto byte = static_cast<unsigned char>(ch);
  if (byte == ' ' || is_control_byte(byte)) return false;
  for (const char bad : std::string_view("+,;=[]*?<>|\"/\\:.")) {
    if (ch == bad) return false;
  }
  return true;
}

bool is_valid_part(std::string_view part, std::size_t max_chars) {
  if (part.empty() || part.size() > max_chars) return false;
  for (const char ch : part) {
    if (!is_valid_name_char(ch)) return false;
  }
  return true;
}

// The characters of a part that may stand in a short name: blanks and dots
// are dropped, every other character that may not stand there becomes "_".
std::string short_part(std::string_view part, std::size_t max_chars) {
  std::string out;
  for (const char ch : part) {
    if (out.size() == max_chars) break;
    if (ch == ' ' || ch == '.') continue;
    out += is_valid_name_char(ch) ? ch : '_';
  }
  return out;
}

struct ShortBasis {
  std::string base;       // at most KEPT_BASE_CHARS characters
  std::string extension;  // at most three characters
};

// As VFAT does: leading dots go, the last dot starts the extension.
ShortBasis short_basis(std::string_view folded) {
  const std::size_t first = folded.find_first_not_of(". ");
  folded.remove_prefix(first == std::string_view::npos ? folded.size() : first);
  const std::size_t dot = folded.rfind('.');
  ShortBasis basis;
  if (dot == std::string_view::npos) {
    basis.base = short_part(folded, KEPT_BASE_CHARS);
  } else {
    basis.base = short_part(folded.substr(0, dot), KEPT_BASE_CHARS);
    basis.extension = short_part(folded.substr(dot + 1), EXTENSION_CHARS);
  }
  if (basis.base.empty()) basis.base.push_back('_');
  return basis;
}

// FNV-1a of the long name's bytes and, after the first attempt, of the
// attempt's number: the same on every run and on every machine.
std::uint32_t name_hash(std::string_view linux_name, unsigned attempt) {
  std::uint32_t hash = 2166136261U;
  const auto mix = [&hash](unsigned char byte) { hash = (hash ^ byte) * 16777619U; };
  for (const char ch : linux_name) mix(static_cast<unsigned char>(ch));
  for (unsigned rest = attempt; rest != 0; rest >>= 8) mix(static_cast<unsigned char>(rest & 0xFF));
  return hash;
}

// BASE~HASH.EXT from the long name alone, so that it stays with its file
// whatever else the directory holds; only when another name of the
// directory took it already does the next attempt's hash stand in.
std::string generate_short_name(std::string_view linux_name, const ShortBasis& basis, std::set<std::string>& used) {
  for (unsigned attempt = 0; attempt <= LAST_ATTEMPT; ++attempt) {
    std::uint32_t hash = name_hash(linux_name, attempt);
    std::string name = basis.base;
    name += '~';
    for (std::size_t i = 0; i < HASH_CHARS; ++i, hash >>= 5) name += HASH_DIGITS[hash & 31];
    if (!basis.extension.empty()) name += "." + basis.extension;
    if (used.insert(name).second) return name;
  }
  return {};
}

}  // namespace

bool is_valid_short_name(std::string_view cp437) {
  const std::size_t dot = cp437.find('.');
  if (dot == std::string_view::npos) return is_valid_part(cp437, BASE_CHARS);
  return is_valid_part(cp437.substr(0, dot), BASE_CHARS) &&
         is_valid_part(cp437.substr(dot + 1), EXTENSION_CHARS);
}

std::string folded_cp437_name(std::string_view linux_name, bool& lossless) {
  const std::string name = utf8_to_cp437(linux_name);
  lossless = cp437_to_utf8(name) == linux_name;
  return fold_upper_text(name);
}

std::string own_short_name(std::string_view linux_name) {
  const std::string cp437 = utf8_to_cp437(linux_name);
  std::string name = fold_case_text(cp437);
  if (cp437_to_utf8(cp437) != linux_name || !is_valid_short_name(name) || fold_upper_text(name) != name) return {};
  return name;
}

std::vector<std::string> assign_short_names(const std::vector<std::string>& sorted_linux_names) {
  const std::size_t count = sorted_linux_names.size();
  std::vector<std::string> owned(count);
  for (std::size_t i = 0; i < count; ++i) owned[i] = own_short_name(sorted_linux_names[i]);
  std::vector<std::string> dos_names(count);
  std::set<std::string> used;
  for (const bool in_capitals : {true, false}) {
    for (std::size_t i = 0; i < count; ++i) {
      if (owned[i].empty() || (cp437_to_utf8(owned[i]) == sorted_linux_names[i]) != in_capitals) continue;
      if (used.insert(owned[i]).second) dos_names[i] = owned[i];
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (!dos_names[i].empty()) continue;
    bool lossless = false;
    const ShortBasis basis = short_basis(folded_cp437_name(sorted_linux_names[i], lossless));
    dos_names[i] = generate_short_name(sorted_linux_names[i], basis, used);
  }
  return dos_names;
}

}  // namespace dos
