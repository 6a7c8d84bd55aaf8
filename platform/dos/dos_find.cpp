/*
 * Searches a directory by gathering all matches at the start and then handing them out one at a
 * time. find_first resolves the directory part, keeps the entries that pass both pattern and mask
 * in the caller's FindData, and copies out the first. find_next only steps through that stored
 * list, so files created or deleted meanwhile do not alter a running search, and after a failed
 * find_first it reports no more files.
 */
#include "platform/dos/dos_find.h"

#include <algorithm>
#include <cstddef>

#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_directory.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_wildcards.h"

namespace dos {
namespace {

constexpr std::uint8_t ASKED_FOR_BITS = ATTR_HIDDEN | ATTR_SYSTEM | ATTR_DIRECTORY;

// Read-only and archive files always match; hidden, system and directory
// entries only when the mask holds each of their bits.
bool attribute_matches(std::uint8_t attribute, std::uint8_t mask) {
  // A hidden directory (0x12) under mask 0x10 leaves 0x02 and is refused; an archive file (0x20)
  // passes even under mask 0.
  return (attribute & ASKED_FOR_BITS & ~mask) == 0;
}

// The caller must have checked that next is below entries.size().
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
      // The listing filled in names only, so the copy must be described before its attribute can
      // be tested.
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
