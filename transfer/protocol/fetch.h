#pragma once

#include "transfer/names/names.h"
#include "transfer/protocol/messages.h"

// Fetching files from the handheld: the handheld expands the pattern into a
// name list, then each listed file comes with one fetch exchange.
namespace qx {

// Fetches the handheld file remote_path into the PC file pc_path, the one
// file of one connection: its outcome (OUTCOME_DONE when it passed) and,
// once the handheld answered, the file's size, time and date. Everything it
// has to tell goes to the report in force, which answers the overwrite
// question too.
struct FetchResult {
  int outcome = 0;
  FileFacts facts;
};
FetchResult fetch_file(const char* remote_path, const char* pc_path);

// Whether a listed name may become the name part of a PC path: not empty,
// "." or "..", and without "\", "/", ":", blanks or control characters.
bool listed_name_is_safe(const char* name);

// Whether a listed name is one the handheld can hold: a valid 8.3 name with
// no small letter a to z, which listed_name_is_safe accepts. A faithful
// handheld lists no other; anything else is never taken. (An accented
// letter, small or capital, is a character a DOS name may hold.)
bool handheld_can_hold(const char* name);

}  // namespace qx
