#include "platform/dos/dos_find.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_directory.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/fold_upper.h"

namespace dos {
namespace {

constexpr std::size_t BASE_CHARS = 8;
constexpr std::size_t EXTENSION_CHARS = 3;

// A name as DOS keeps it in a directory: base and extension padded with
// blanks to 8 and 3 characters, folded. In a pattern "*" fills the rest of
// its part with "?", and a "?" then also matches the padding, so it stands
// for one character or none at the end of its part.
using PaddedName = std::array<unsigned char, BASE_CHARS + EXTENSION_CHARS>;

// Fills one part from text up to its next "." and returns where that ends.
std::size_t pad_part(std::string_view text, std::size_t at, unsigned char* part, std::size_t width) {
  std::size_t filled = 0;
  for (; at < text.size() && text[at] != '.'; ++at) {
    if (filled == width) continue;  // DOS ignores what passes the part's width
    if (text[at] == '*') {
      while (filled < width) part[filled++] = '?';
    } else {
      part[filled++] = fold_upper(static_cast<unsigned char>(text[at]));
    }
  }
  return at;
}

PaddedName padded(std::string_view name) {
  PaddedName out;
  out.fill(' ');
  if (name == "." || name == "..") {  // the extension of these is blank
    for (std::size_t i = 0; i < name.size(); ++i) out[i] = '.';
    return out;
  }
  std::size_t at = pad_part(name, 0, out.data(), BASE_CHARS);
  if (at < name.size()) pad_part(name, at + 1, out.data() + BASE_CHARS, EXTENSION_CHARS);
  return out;
}

constexpr std::uint8_t ASKED_FOR_BITS = ATTR_HIDDEN | ATTR_SYSTEM | ATTR_DIRECTORY;

// Read-only and archive files always match; hidden, system and directory
// entries only when the mask holds each of their bits.
bool attribute_matches(std::uint8_t attribute, std::uint8_t mask) {
  return (attribute & ASKED_FOR_BITS & ~mask) == 0;
}

void take_next(FindData& found) {
  const DosEntry& entry = found.entries[found.next++];
  found.attribute = entry.attribute;
  found.time = entry.time;
  found.date = entry.date;
  found.size = entry.size;
  const std::size_t length = std::min(entry.dos_name.size(), sizeof found.name - 1);
  std::copy_n(entry.dos_name.begin(), length, found.name);
  found.name[length] = '\0';
}

}  // namespace

bool has_wildcard(std::string_view name) {
  return name.find_first_of("?*") != std::string_view::npos;
}

bool dos_name_matches(std::string_view pattern, std::string_view dos_name) {
  if (pattern.empty() || dos_name.empty()) return false;
  const PaddedName want = padded(pattern);
  const PaddedName have = padded(dos_name);
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (want[i] != '?' && want[i] != have[i]) return false;
  }
  return true;
}


int find_first(std::string_view dos_path, std::uint8_t mask, FindData& found) {
  found = FindData{};
  std::string linux_dir;
  if (const int error = resolve_directory_part(dos_path, linux_dir, found.pattern); error != 0) return error;
  found.mask = mask;
  std::vector<DosEntry> entries;
  if (has_wildcard(found.pattern)) {
    if (const int error = read_dos_directory(linux_dir, entries); error != 0) return error;
    for (DosEntry& entry : entries) {
      if (attribute_matches(entry.attribute, mask) && dos_name_matches(found.pattern, entry.dos_name)) {
        found.entries.push_back(std::move(entry));
      }
    }
  } else {
    // Only the one entry named is examined.
    if (const int error = list_dos_names(linux_dir, true, entries); error != 0) return error;
    if (const DosEntry* named = find_entry(entries, found.pattern)) {
      DosEntry entry = *named;
      describe_entry(join_linux_path(linux_dir, entry.linux_name), entry);
      if (attribute_matches(entry.attribute, mask)) found.entries.push_back(std::move(entry));
    }
  }
  if (found.entries.empty()) return DOS_FILE_NOT_FOUND;
  take_next(found);
  return 0;
}

int find_next(FindData& found) {
  if (found.next >= found.entries.size()) return DOS_NO_MORE_FILES;
  take_next(found);
  return 0;
}

}  // namespace dos
