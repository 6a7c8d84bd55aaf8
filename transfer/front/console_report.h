#pragma once

#include "transfer/protocol/transfer_report.h"

// QX's own report of its operations: the lines it writes to standard output
// and the overwrite question asked at the keyboard.
namespace qx {

TransferReport& console_report();

}  // namespace qx
