#include "sim/drive.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "sim/short_names.h"

namespace sim {
namespace {

enum class Kind { file, directory };

bool has_kind(const std::string& path, Kind kind) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return false;
  return kind == Kind::file ? S_ISREG(info.st_mode) : S_ISDIR(info.st_mode);
}

struct Entry {
  std::string short_name;  // folded
  std::string linux_name;
};

// The entries of a folder that carry short names and are of that kind,
// sorted by Linux name so that a clash of case always resolves alike.
std::vector<Entry> entries_of(const std::string& folder, Kind kind) {
  std::vector<Entry> entries;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return entries;
  while (const dirent* entry = readdir(dir)) {
    const std::string linux_name = entry->d_name;
    const std::string short_name = fold_name(linux_name);
    if (!is_short_name(short_name)) continue;
    if (!has_kind(folder + "/" + linux_name, kind)) continue;
    entries.push_back({short_name, linux_name});
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.linux_name < b.linux_name; });
  return entries;
}

// The Linux name under which a short name is found: the entry of exactly
// that name if there is one, else the first whose name folds to it.
std::optional<std::string> find_entry(const std::string& folder, const std::string& short_name,
                                      Kind kind) {
  std::optional<std::string> found;
  for (const Entry& entry : entries_of(folder, kind)) {
    if (entry.linux_name == short_name) return entry.linux_name;
    if (entry.short_name == short_name && !found) found = entry.linux_name;
  }
  return found;
}

}  // namespace

std::optional<std::string> Drive::folder_of(const std::vector<std::string>& directories) const {
  std::string folder = root_;
  for (const std::string& directory : directories) {
    const auto linux_name = find_entry(folder, directory, Kind::directory);
    if (!linux_name) return std::nullopt;
    folder += "/" + *linux_name;
  }
  return folder;
}

FileInDrive Drive::locate(std::string_view dos_path) const {
  FileInDrive result;
  const auto split = split_short_path(dos_path);
  if (!split || !is_short_name(split->final_part)) return result;
  result.name = split->final_part;
  const auto folder = folder_of(split->directories);
  if (!folder) {
    // Where the file would be, so that creating it fails with the reason.
    result.state = FileInDrive::State::no_folder;
    result.path = root_;
    for (const std::string& directory : split->directories) result.path += "/" + directory;
    result.path += "/" + result.name;
    return result;
  }
  const auto existing = find_entry(*folder, result.name, Kind::file);
  result.state = existing ? FileInDrive::State::present : FileInDrive::State::absent;
  result.path = *folder + "/" + existing.value_or(result.name);
  return result;
}

ListResult Drive::list(std::string_view dos_pattern) const {
  ListResult result;
  const auto split = split_short_path(dos_pattern);
  if (!split) return result;
  const auto folder = folder_of(split->directories);
  if (!folder) return result;
  result.folder_found = true;
  for (const Entry& entry : entries_of(*folder, Kind::file)) {
    if (short_name_matches(split->final_part, entry.short_name)) {
      result.names.push_back(entry.short_name);
    }
  }
  std::sort(result.names.begin(), result.names.end());
  result.names.erase(std::unique(result.names.begin(), result.names.end()), result.names.end());
  return result;
}

}  // namespace sim
