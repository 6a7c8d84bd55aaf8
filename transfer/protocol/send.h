#pragma once

#include "transfer/names/names.h"

// Sending PC files to the handheld, one store exchange per file.
namespace qx {

// The whole /t operation on pc_name and remote_name (commands.h).
// send_entry sends one file of the walk and returns its outcome; send_one is
// its exchanges and always ends through the failure escape.
int send_entry(const PcFilePair& file);
[[noreturn]] void send_one(const PcFilePair& file);

// Stores the PC file pc_path on the handheld as remote_path, the one file
// of one connection, and returns its outcome (OUTCOME_DONE when it passed).
// Everything it has to tell goes to the report in force, which answers the
// overwrite question too.
int store_file(const char* pc_path, const char* remote_path);

}  // namespace qx
