#include "platform/dos/dos_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>

#include "platform/dos/cp437.h"
#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_wildcards.h"
#include "platform/dos/dos_time.h"
#include "platform/dos/fold_upper.h"
#include "platform/dos/short_names.h"
#include "platform/dos/view_root.h"

namespace dos {
namespace {

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

// A directory that is its own parent.
bool is_root(const std::string& linux_dir) {
  struct stat self {};
  struct stat parent {};
  return stat_in_view(linux_dir, self) && stat_in_view(join_linux_path(linux_dir, ".."), parent) &&
         self.st_dev == parent.st_dev && self.st_ino == parent.st_ino;
}

constexpr std::uint64_t LARGEST_SIZE = 0xFFFFFFFFu;

DosEntry named_entry(std::string dos_name, std::string linux_name) {
  DosEntry entry;
  entry.dos_name = std::move(dos_name);
  entry.linux_name = std::move(linux_name);
  return entry;
}

}  // namespace

int list_dos_names(const std::string& linux_dir, bool dot_entries, std::vector<DosEntry>& entries) {
  entries.clear();
  // Read from a handle on the folder, opened as every call of the view is.
  const int handle = open_in_view(linux_dir, O_RDONLY | O_DIRECTORY);
  if (handle < 0) return dos_error_from_errno(errno, DOS_PATH_NOT_FOUND);
  const std::unique_ptr<DIR, DirCloser> dir(fdopendir(handle));
  if (!dir) {
    const int error = errno;
    close(handle);
    return dos_error_from_errno(error, DOS_PATH_NOT_FOUND);
  }
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* item = readdir(dir.get())) {
    const std::string_view name = item->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  if (errno != 0) return dos_error_from_errno(errno, DOS_PATH_NOT_FOUND);
  std::sort(names.begin(), names.end());
  const std::vector<std::string> dos_names = assign_short_names(names);
  entries.reserve(names.size() + 2);
  if (dot_entries && !is_root(linux_dir)) {
    entries.push_back(named_entry(".", "."));
    entries.push_back(named_entry("..", ".."));
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!dos_names[i].empty()) entries.push_back(named_entry(std::move(dos_names[i]), std::move(names[i])));
  }
  return 0;
}

const DosEntry* find_entry(const std::vector<DosEntry>& entries, std::string_view component) {
  if (component.empty() || has_wildcard(component)) return nullptr;
  // A final "." only says that the name has no extension (README. names
  // README), for short and long names alike: a long name is created without
  // it, and must be found again the same way.
  std::string_view bare = component;
  if (bare.size() > 1 && bare.back() == '.' && bare != "..") bare.remove_suffix(1);
  const std::string dos_name = fold_upper_text(bare);
  for (const DosEntry& entry : entries) {
    if (entry.dos_name == dos_name) return &entry;
  }
  for (std::string_view given : {component, bare}) {
    const std::string utf8 = cp437_to_utf8(given);
    for (const DosEntry& entry : entries) {
      if (entry.linux_name == utf8) return &entry;
    }
  }
  // A long name in another case, then, only where no name matches that way,
  // one whose accents were folded away as the name given was: a plain name
  // always names its own file first. A name that lost characters on its way
  // to code page 437 is reached by its short name only: any other name that
  // lost its own would match too.
  const auto matching_long_name = [&entries](std::string_view given, auto fold) -> const DosEntry* {
    const std::string wanted = fold(given);
    for (const DosEntry& entry : entries) {
      const std::string cp437 = utf8_to_cp437(entry.linux_name);
      if (fold(cp437) == wanted && cp437_to_utf8(cp437) == entry.linux_name) return &entry;
    }
    return nullptr;
  };
  for (const auto fold : {fold_case_text, fold_upper_text}) {
    for (std::string_view given : {component, bare}) {
      if (const DosEntry* entry = matching_long_name(given, fold)) return entry;
    }
  }
  return nullptr;
}

std::string join_linux_path(const std::string& dir, std::string_view name) {
  std::string path = dir;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

void describe_entry(const std::string& linux_path, DosEntry& entry) {
  entry.attribute = 0;
  entry.size = 0;
  if (is_hidden_name(entry.linux_name)) {
    entry.attribute |= ATTR_HIDDEN;
  }
  struct stat info {};
  // Behind the fence of server mode a link that leads out of it is not followed.
  if (!stat_in_view(linux_path, info)) {
    entry.attribute |= ATTR_SYSTEM;
    const DosTimeDate stamp = pack_dos_time(0);
    entry.time = stamp.time;
    entry.date = stamp.date;
    return;
  }
  if (S_ISDIR(info.st_mode)) {
    entry.attribute |= ATTR_DIRECTORY;
  } else if (S_ISREG(info.st_mode)) {
    entry.attribute |= ATTR_ARCHIVE;
    // The mode bits decide, not access(): root may write anything.
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) entry.attribute |= ATTR_READ_ONLY;
    const auto size = static_cast<std::uint64_t>(info.st_size);
    entry.size = static_cast<std::uint32_t>(size > LARGEST_SIZE ? LARGEST_SIZE : size);
  } else {
    entry.attribute |= ATTR_SYSTEM;
  }
  const DosTimeDate stamp = pack_dos_time(info.st_mtime);
  entry.time = stamp.time;
  entry.date = stamp.date;
}


int read_dos_directory(const std::string& linux_dir, std::vector<DosEntry>& entries) {
  if (const int error = list_dos_names(linux_dir, true, entries); error != 0) return error;
  for (DosEntry& entry : entries) describe_entry(join_linux_path(linux_dir, entry.linux_name), entry);
  return 0;
}

}  // namespace dos
