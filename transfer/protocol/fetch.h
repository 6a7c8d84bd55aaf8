#pragma once

#include "transfer/console/names.h"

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
};

// Fetches the files that match remote and returns how many arrived (0 when
// nothing matched); sets files_total to the number listed.
int fetch_matching(NameSpec& remote, NameSpec& pc);
int fetch_entry(const FetchTarget& file);
[[noreturn]] void fetch_one(const FetchTarget& file);

// Whether a listed name may become the name part of a PC path: not empty,
// "." or "..", and without "\", "/", ":", blanks or control characters.
bool listed_name_is_safe(const char* name);

}  // namespace qx
