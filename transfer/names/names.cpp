// Preparing PC and handheld names, and the walk over the PC files that match.
#include "transfer/names/names.h"

#include <cstring>
#include <string>

#include "platform/dos/dos_codes.h"
#include "platform/dos/fold_upper.h"

namespace qx {

namespace {

// Appends text when the buffer has room for it; false when it has not.
bool append(NameSpec& name_view, const char* text) {
  std::size_t length = std::strlen(name_view.full);
  std::size_t added = std::strlen(text);
  // The lengths leave out the NUL, so equality is already too much: 77 + 3 characters need 81
  // bytes.
  if (length + added >= name_view.capacity) return false;
  std::memcpy(name_view.full + length, text, added + 1);
  return true;
}

}  // namespace

void prepare_name(char* buffer, std::size_t capacity, NameSpec& name_view, bool on_pc) {
  name_view.full = buffer;
  name_view.capacity = capacity;
  name_view.name_part = 0;
  bool pattern = false;
  std::size_t at = 0;
  // The name ends at the first blank, control character or NUL; the unsigned cast keeps characters
  // above 127 from comparing as negative and cutting it short.
  for (; static_cast<unsigned char>(buffer[at]) > 32; ++at) {
    char c = static_cast<char>(dos::fold_upper(static_cast<unsigned char>(buffer[at])));
    buffer[at] = c;
    if (c == '\\' || c == ':') name_view.name_part = at + 1;
    if (c == '?' || c == '*') pattern = true;
  }
  buffer[at] = '\0';
  bool room = true;
  if (name_view.name_part == at) {
    room = append(name_view, "*.*");
  } else if (on_pc && !pattern) {
    // A search with ATTR_DIRECTORY finds ordinary files too, hence the attribute test. A directory
    // "C:\DOS" becomes "C:\DOS\*.*" with name_part 7, behind the added backslash.
    dos::FindData found;
    if (dos::find_first(buffer, dos::ATTR_DIRECTORY, found) == 0 && (found.attribute & dos::ATTR_DIRECTORY) != 0) {
      room = append(name_view, "\\*.*");
      if (room) name_view.name_part = at + 1;
    }
  }
  name_view.fits = room && std::strlen(buffer) <= MAX_NAME_CHARS;
}

int for_each_pc_file(NameSpec& name_view, const PcFileVisit& visit) {
  dos::FindData found;  // this walk's own search
  int error = dos::find_first(name_view.full, dos::ATTR_READ_ONLY, found);
  if (error == dos::DOS_FILE_NOT_FOUND || error == dos::DOS_NO_MORE_FILES) return 0;
  int sum = 0;
  for (; error == 0; error = dos::find_next(found)) {
    std::size_t length = std::strlen(found.name);
    if (name_view.name_part + length >= name_view.capacity) continue;  // no room for this name
    // Overwrites the pattern in the caller's buffer; the search goes on from found alone. Another
    // walk needs the pattern put back first.
    std::memcpy(name_view.full + name_view.name_part, found.name, length + 1);
    int result = visit(name_view.full, found);
    if (result < 0) return result;
    sum += result;
  }
  // Any other error discards the sum, though files were already visited.
  return error == dos::DOS_NO_MORE_FILES ? sum : -error;
}

int for_each_pc_file_to(NameSpec& source, NameSpec& dest, const PcFilePairVisit& visit) {
  // Copied because each merge overwrites dest's name part: with "*.BAK", A.TXT gives A.BAK, and
  // merging B.TXT with that would give A.BAK again.
  std::string pattern(dest.full + dest.name_part);
  bool pattern_fits = pattern.size() <= SAVED_PATTERN_CHARS;
  return for_each_pc_file(source, [&](const char* full, const dos::FindData& found) {
    bool merged = merge_name(pattern.c_str(), found.name, dest.full + dest.name_part, dest.capacity - dest.name_part);
    bool fits = dest.fits && pattern_fits && merged && std::strlen(dest.full) <= MAX_NAME_CHARS;
    return visit(PcFilePair{full, dest.full, fits, found});
  });
}

}  // namespace qx
