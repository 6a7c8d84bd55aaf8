#pragma once
#include <cstddef>
#include <functional>

#include "platform/dos/dos_find.h"

// PC and handheld names the DOS way, and the walk over matching PC files.
namespace qx {

constexpr std::size_t MAX_NAME_CHARS = 78;
constexpr std::size_t SAVED_PATTERN_CHARS = 14;

// A view of one name buffer: the whole name, and where its final component
// begins (just after the last "\" or ":").
struct NameSpec {
  char* full = nullptr;
  std::size_t capacity = 0;  // bytes of the buffer, NUL included
  std::size_t name_part = 0;
  // false when the prepared name passes MAX_NAME_CHARS characters or its
  // buffer has no room for the "*.*" or "\*.*" it needs; it is then unusable.
  bool fits = true;
};

void prepare_name(char* buffer, std::size_t capacity, NameSpec& name_view, bool on_pc);

// Writes the name part derived from pattern for the source name part into
// out (out_capacity bytes, NUL included); false when it does not fit.
bool merge_name(const char* pattern, const char* name, char* out, std::size_t out_capacity);

using PcFileVisit = std::function<int(const char* full, const dos::FindData& found)>;
// Visits every normal or read-only PC file that matches name_view.full; returns
// the sum of the visit results, or a negative DOS error code.
int for_each_pc_file(NameSpec& name_view, const PcFileVisit& visit);

struct PcFilePair {
  const char* source;        // full name of the PC file
  const char* destination;   // full destination name
  bool destination_fits;     // false when the merged name or the saved pattern
                             // would pass its room; destination is then unusable
  const dos::FindData& found;
};
using PcFilePairVisit = std::function<int(const PcFilePair& pair)>;
int for_each_pc_file_to(NameSpec& source, NameSpec& dest, const PcFilePairVisit& visit);

}  // namespace qx
