#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "transfer/names/names.h"
#include "transfer/protocol/messages.h"

// The handheld's names that match a pattern: the list exchange, which the
// fetch shares, and the /l listing.
namespace qx {

// Asks the handheld for the names matching the prepared pattern and leaves
// the NameList at the start of buffer (BLOCK_LIMIT_MAX bytes), in blocks of
// the size the command started with (start_command). A pattern that
// passes 78 characters, or had no room for its completion, is refused as a
// bad name before anything is sent. Opens its own connection
// and arms its own fail point; a failed exchange is reported as an
// operation's failure and gives an empty list. Never raises the failure
// escape.
NameList list_remote(const NameSpec& pattern, std::uint8_t* buffer);

// The names the handheld lists for pattern (a DOS pattern such as
// "A:\DOCS\*.*", in code page 437), as list_remote asks for them: the
// outcome (OUTCOME_DONE when the list arrived), the names in the
// handheld's order, and the handheld's error report (0x8000 and up) when it
// sent one instead of names.
struct ListResult {
  int outcome = 0;
  std::vector<std::string> names;
  std::uint16_t error_report = 0;
};
ListResult list_files(std::string_view pattern);

}  // namespace qx
