/*
 * Turns one Linux directory entry into the attribute, packed time and date, and 32-bit size of its
 * DOS view. The hidden bit comes from the entry's linux_name, everything else from one stat of the
 * path, so linux_name must be set before describe_entry runs.
 */
#include "platform/dos/dos_entry.h"

#include <sys/stat.h>

#include <cstdint>

#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_time.h"
#include "platform/dos/view_root.h"

namespace dos {
namespace {

constexpr std::uint64_t LARGEST_SIZE = 0xFFFFFFFFu;

bool is_dot_entry(std::string_view name) { return name == "." || name == ".."; }

}  // namespace

std::string join_linux_path(const std::string& dir, std::string_view name) {
  std::string path = dir;
  // The root already ends in a slash: "/" and "a" give "/a", not "//a".
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

void describe_entry(const std::string& linux_path, DosEntry& entry) {
  entry.attribute = 0;
  entry.size = 0;
  if (!entry.linux_name.empty() && entry.linux_name[0] == '.' && !is_dot_entry(entry.linux_name)) {
    entry.attribute |= ATTR_HIDDEN;
  }
  struct stat info {};
  // Behind the fence of server mode a link that leads out of it is not followed.
  const bool fenced_out = !view_root().empty() && !inside_view_root(linux_path);
  if (fenced_out || stat(linux_path.c_str(), &info) != 0) {
    entry.attribute |= ATTR_SYSTEM;
    // Moment zero lies before 1980, so pack_dos_time gives its earliest stamp.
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
    // Capped before narrowing: a 5 GiB file would otherwise wrap and show as 1 GiB.
    const auto size = static_cast<std::uint64_t>(info.st_size);
    entry.size = static_cast<std::uint32_t>(size > LARGEST_SIZE ? LARGEST_SIZE : size);
  } else {
    entry.attribute |= ATTR_SYSTEM;
  }
  const DosTimeDate stamp = pack_dos_time(info.st_mtime);
  entry.time = stamp.time;
  entry.date = stamp.date;
}

}  // namespace dos
