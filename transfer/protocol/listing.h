#pragma once
#include <cstdint>

#include "transfer/console/names.h"
#include "transfer/protocol/messages.h"

// The handheld's names that match a pattern: the list exchange, which the
// fetch shares, and the /l listing.
namespace qx {

// Asks the handheld for the names matching the prepared pattern and leaves
// the NameList at the start of buffer (BLOCK_LIMIT_MAX bytes). A pattern that
// passes 78 characters, or had no room for its completion, is refused as a
// bad name before anything is sent. Opens its own connection
// and arms its own fail point; a failed exchange writes its message after the
// waiting text and gives an empty list. Never raises the failure escape.
NameList list_remote(const NameSpec& pattern, std::uint8_t* buffer);

}  // namespace qx
