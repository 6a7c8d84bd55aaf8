#pragma once

namespace dos {

// The DOS code for a failed Linux call: a name that leads nowhere gives
// not_found (DOS_FILE_NOT_FOUND or DOS_PATH_NOT_FOUND), anything else
// DOS_ACCESS_DENIED.
int dos_error_from_errno(int error_number, int not_found);

}  // namespace dos
