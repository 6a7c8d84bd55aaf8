#include "platform/dos/dos_directory.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "platform/dos/cp437.h"
#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_errors.h"
#include "platform/dos/dos_wildcard.h"
#include "platform/dos/fold_upper.h"
#include "platform/dos/short_names.h"

namespace dos {
namespace {

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

std::string folded(std::string_view cp437) {
  std::string out(cp437);
  for (char& ch : out) ch = static_cast<char>(fold_upper(static_cast<unsigned char>(ch)));
  return out;
}

}  // namespace

int list_dos_names(const std::string& linux_dir, std::vector<DosEntry>& entries) {
  entries.clear();
  const std::unique_ptr<DIR, DirCloser> dir(opendir(linux_dir.c_str()));
  if (!dir) return dos_error_from_errno(errno, DOS_PATH_NOT_FOUND);
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* item = readdir(dir.get())) {
    const std::string_view name = item->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  if (errno != 0) return dos_error_from_errno(errno, DOS_PATH_NOT_FOUND);
  std::sort(names.begin(), names.end());
  const std::vector<std::string> dos_names = assign_short_names(names);
  entries.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (dos_names[i].empty()) continue;
    DosEntry entry;
    entry.dos_name = dos_names[i];
    entry.linux_name = std::move(names[i]);
    entries.push_back(std::move(entry));
  }
  return 0;
}

const DosEntry* find_entry(const std::vector<DosEntry>& entries, std::string_view component) {
  if (component.empty() || has_wildcard(component)) return nullptr;
  std::string dos_name = folded(component);
  if (dos_name.size() > 1 && dos_name.back() == '.' && dos_name != "..") dos_name.pop_back();
  for (const DosEntry& entry : entries) {
    if (entry.dos_name == dos_name) return &entry;
  }
  const std::string utf8 = cp437_to_utf8(component);
  for (const DosEntry& entry : entries) {
    if (entry.linux_name == utf8) return &entry;
  }
  const std::string long_name = folded(component);
  for (const DosEntry& entry : entries) {
    bool lossless = false;
    if (folded_cp437_name(entry.linux_name, lossless) == long_name && lossless) return &entry;
  }
  return nullptr;
}

}  // namespace dos
