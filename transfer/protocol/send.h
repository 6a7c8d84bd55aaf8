#pragma once

#include "transfer/console/names.h"

// Sending PC files to the handheld, one store exchange per file.
namespace qx {

// The whole /t operation on pc_name and remote_name (commands.h).
// send_entry sends one file of the walk and returns its outcome; send_one is
// its exchanges and always ends through the failure escape.
int send_entry(const PcFilePair& file);
[[noreturn]] void send_one(const PcFilePair& file);

}  // namespace qx
