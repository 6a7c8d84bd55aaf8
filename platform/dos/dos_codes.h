#pragma once
#include <cstdint>

// Error codes and attribute bits as DOS reports them; callers tell these
// apart.
namespace dos {

constexpr int DOS_FILE_NOT_FOUND = 2;
constexpr int DOS_PATH_NOT_FOUND = 3;
constexpr int DOS_ACCESS_DENIED = 5;
constexpr int DOS_NO_MORE_FILES = 18;

// The DOS code for a failed Linux call: a name that leads nowhere gives
// not_found (DOS_FILE_NOT_FOUND or DOS_PATH_NOT_FOUND), anything else
// DOS_ACCESS_DENIED.
int dos_error_from_errno(int error_number, int not_found);

constexpr std::uint8_t ATTR_READ_ONLY = 0x01;
constexpr std::uint8_t ATTR_HIDDEN = 0x02;
constexpr std::uint8_t ATTR_SYSTEM = 0x04;
constexpr std::uint8_t ATTR_VOLUME = 0x08;
constexpr std::uint8_t ATTR_DIRECTORY = 0x10;
constexpr std::uint8_t ATTR_ARCHIVE = 0x20;

}  // namespace dos
