#pragma once

#include "transfer/names/names.h"
#include "transfer/protocol/messages.h"

// Fetching files from the handheld: the handheld expands the pattern into a
// name list, then each listed file comes with one fetch exchange.
namespace qx {

// One listed file and the full names it has on both sides. When usable is
// false it is refused before any message: its name would become an unsafe PC
// path, or a name would not fit.
struct FetchTarget {
  const char* listed_name;
  const char* remote_path;
  const char* pc_path;
  bool usable;
  FileFacts* learnt;  // when given, gets the size, time and date the handheld told
};

// Fetches the files that match remote and returns how many arrived (0 when
// nothing matched); sets files_total to the number listed.
int fetch_matching(NameSpec& remote, NameSpec& pc);
int fetch_entry(const FetchTarget& file);
[[noreturn]] void fetch_one(const FetchTarget& file);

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

}  // namespace qx
