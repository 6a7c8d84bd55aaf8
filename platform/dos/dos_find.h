#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_directory.h"

// Find first / find next with DOS wildcards and an attribute mask, as DOS
// searches: read-only and archive files always match; hidden, system and
// directory entries only when the mask has their bit; "." and ".." only when
// directories are asked for. Each caller owns its FindData, so searches never
// disturb each other.
namespace dos {

struct FindData {
  std::uint8_t attribute = 0;
  std::uint16_t time = 0;
  std::uint16_t date = 0;
  std::uint32_t size = 0;
  char name[13] = {};  // DOS name, code page 437, NUL-terminated

  // Search state.
  std::vector<DosEntry> entries;
  std::size_t next = 0;
  std::string pattern;
  std::uint8_t mask = 0;
};

// 0 and the first entry in found, or DOS_FILE_NOT_FOUND, DOS_PATH_NOT_FOUND,
// DOS_ACCESS_DENIED, DOS_NO_MORE_FILES.
int find_first(std::string_view dos_path, std::uint8_t mask, FindData& found);
// 0 and the next entry, or DOS_NO_MORE_FILES.
int find_next(FindData& found);

}  // namespace dos
