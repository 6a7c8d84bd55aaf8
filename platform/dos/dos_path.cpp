/*
 * Turns a DOS path into a Linux path by walking it one component at a time, looking each up in the
 * DOS listing of the directory reached so far. resolve_directory_part picks the starting directory
 * and enters each component that a separator follows; resolve_dos_path then looks up what remains
 * and tells whether it exists.
 */
#include "platform/dos/dos_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/dos/cp437.h"
#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_directory.h"
#include "platform/dos/view_root.h"

namespace dos {
namespace {

bool is_separator(char ch) { return ch == '\\' || ch == '/'; }  // DOS itself takes both

bool is_drive_letter(char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }

std::string current_directory() {
  // getcwd allocates the buffer itself here, hence free. A failure becomes an empty string, which
  // resolve_directory_part reports as DOS_PATH_NOT_FOUND.
  const std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
  return cwd ? std::string(cwd.get()) : std::string();
}

// ".." goes up by name, as DOS does (and as far as "/").
std::string parent_of(const std::string& dir) {
  // "/a/b" gives "/a", "/a" gives "/", and "/" stays as it is.
  const std::size_t slash = dir.find_last_of('/');
  return slash == 0 || slash == std::string::npos ? std::string("/") : dir.substr(0, slash);
}

// Moves dir one component down or up; on an error dir is left unchanged. Empty components, from a
// leading or doubled separator, stay in place.
int enter_directory(std::string& dir, std::string_view component) {
  if (component.empty() || component == ".") return 0;
  if (component == "..") {
    dir = parent_of(dir);
    return 0;
  }
  std::vector<DosEntry> entries;
  if (const int error = list_dos_names(dir, false, entries); error != 0) return error;
  const DosEntry* entry = find_entry(entries, component);
  if (entry == nullptr) return DOS_PATH_NOT_FOUND;
  std::string path = join_linux_path(dir, entry->linux_name);
  struct stat info {};
  // A folder behind the fence (EXDEV) may not be entered; one that is not there is not found.
  if (!stat_in_view(path, info)) return errno == EXDEV ? DOS_ACCESS_DENIED : DOS_PATH_NOT_FOUND;
  if (!S_ISDIR(info.st_mode)) return DOS_PATH_NOT_FOUND;
  dir = std::move(path);
  return 0;
}

// The Linux name a new entry gets: "README." names README.
std::string new_linux_name(std::string_view final_part) {
  // The name must not be empty, which resolve_dos_path ensures. One dot is dropped, just as
  // find_entry does, so that the created file is found again under the same name.
  if (final_part.back() == '.') final_part.remove_suffix(1);
  return cp437_to_utf8(final_part);
}

}  // namespace

int resolve_directory_part(std::string_view dos_path, std::string& linux_dir, std::string& final_part) {
  dos_path = dos_path.substr(0, dos_path.find('\0'));
  // The drive letter is dropped, not looked up: "C:FOO" is treated as "FOO".
  if (dos_path.size() >= 2 && dos_path[1] == ':' && is_drive_letter(dos_path[0])) dos_path.remove_prefix(2);

  // A view root that is set is the start of relative and absolute paths alike.
  std::string dir = !view_root().empty()                                   ? view_root()
                    : !dos_path.empty() && is_separator(dos_path[0]) ? std::string("/")
                                                                      : current_directory();
  if (dir.empty()) return DOS_PATH_NOT_FOUND;
  std::size_t start = 0;
  // With "\A\B.TXT" the first separator yields an empty component, the second enters "A", and
  // "B.TXT" is left over as the final part.
  for (std::size_t end = 0; end < dos_path.size(); ++end) {
    if (!is_separator(dos_path[end])) continue;
    if (const int error = enter_directory(dir, dos_path.substr(start, end - start)); error != 0) return error;
    start = end + 1;
  }
  linux_dir = std::move(dir);
  final_part = std::string(dos_path.substr(start));
  return 0;
}

int resolve_dos_path(std::string_view dos_path, ResolvedPath& resolved) {
  resolved = {};
  std::string dir;
  std::string final_part;
  if (const int error = resolve_directory_part(dos_path, dir, final_part); error != 0) return error;
  resolved.linux_dir = dir;
  resolved.final_part = final_part;
  // These name a directory already reached, and the listing below is made without dot entries, so
  // a lookup would miss them.
  if (final_part.empty() || final_part == "." || final_part == "..") {
    resolved.linux_path = final_part == ".." ? parent_of(dir) : dir;
    resolved.exists = true;
    return 0;
  }
  std::vector<DosEntry> entries;
  if (const int error = list_dos_names(dir, false, entries); error != 0) return error;
  if (const DosEntry* entry = find_entry(entries, final_part)) {
    resolved.linux_path = join_linux_path(dir, entry->linux_name);
    resolved.exists = true;
  } else {
    // A pattern also ends up here with exists false, because find_entry matches none; callers that
    // create files must refuse it themselves.
    resolved.linux_path = join_linux_path(dir, new_linux_name(final_part));
  }
  return 0;
}

}  // namespace dos
