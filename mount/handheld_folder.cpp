#include "mount/handheld_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "mount/handheld_names.h"
#include "platform/dos/cp437.h"

namespace qx_mount {
namespace {

std::string error_text(int error) { return std::strerror(-error); }

// The name of a handheld file's cached copy. The handheld's own bytes would
// not name one file: the fetch and the store reach the copy by a DOS path,
// where a "\" or ".." leads out of the cache folder, case and short names
// match other files and code page 437 becomes UTF-8, while the mount opens
// it by its Linux name. In hex digits the name means the same file both
// ways, and no other.
std::string cache_name(const std::string& handheld) {
  static constexpr std::string_view DIGITS = "0123456789ABCDEF";
  std::string name;
  for (const char ch : handheld) {
    const auto code = static_cast<unsigned char>(ch);
    name += DIGITS[code >> 4];
    name += DIGITS[code & 0x0F];
  }
  return name;
}

}  // namespace

HandheldFolder::HandheldFolder(FolderSettings settings, HandheldLink& link)
    : settings_(std::move(settings)), link_(link) {
  std::string& folder = settings_.handheld_folder;
  if (!folder.empty() && folder.back() != '\\' && folder.back() != ':') folder += '\\';
}

std::string HandheldFolder::remote_path(const std::string& handheld) const {
  return settings_.handheld_folder + handheld;
}

std::string HandheldFolder::linux_cache_path(const std::string& handheld) const {
  return settings_.cache_dir + "/" + cache_name(handheld);
}

std::string HandheldFolder::dos_cache_path(const std::string& handheld) const {
  std::string dos = "C:";
  for (const char ch : linux_cache_path(handheld)) dos += ch == '/' ? '\\' : ch;
  return dos;
}

int HandheldFolder::failed(const std::string& what, const std::string& handheld, int error) {
  if (settings_.tell_failure) {
    // The name came from the handheld: its control bytes never reach a terminal.
    std::string name = remote_path(handheld);
    for (char& ch : name) {
      const auto code = static_cast<unsigned char>(ch);
      if (code < 0x20 || code == 0x7F) ch = '?';
    }
    settings_.tell_failure(what + " " + dos::cp437_to_utf8(name) + ": " + error_text(error));
  }
  return error;
}

int HandheldFolder::refresh_listing() {
  const auto now = std::chrono::steady_clock::now();
  if (listed_ && now - listed_at_ < settings_.listing_lifetime) return 0;
  std::vector<std::string> listed;
  const int error = link_.list(remote_path("*.*"), listed);
  if (error != 0) return failed("listing", "*.*", error);
  std::map<std::string, Entry> fresh;
  // An open file stays, whatever the handheld has: a new one is stored only
  // when it is closed.
  for (const auto& [key, entry] : entries_) {
    if (is_open(entry.handheld)) fresh.emplace(key, entry);
  }
  for (const std::string& handheld : listed) {
    const std::optional<std::string> shown = shown_name(handheld);
    if (!shown) continue;
    Entry entry{*shown, handheld, false};
    const auto known = entries_.find(name_key(*shown));
    if (known != entries_.end() && known->second.handheld == handheld) entry.cached = known->second.cached;
    fresh.emplace(name_key(*shown), std::move(entry));
  }
  // A file gone from the handheld leaves the cache too.
  for (const auto& [key, entry] : entries_) {
    if (entry.cached && fresh.count(key) == 0) ::unlink(linux_cache_path(entry.handheld).c_str());
  }
  entries_ = std::move(fresh);
  listed_ = true;
  listed_at_ = now;
  return 0;
}

int HandheldFolder::fetch_into_cache(Entry& entry) {
  if (entry.cached) return 0;
  const int error = link_.fetch(remote_path(entry.handheld), dos_cache_path(entry.handheld));
  if (error != 0) return failed("fetching", entry.handheld, error);
  entry.cached = true;
  return 0;
}

bool HandheldFolder::is_open(const std::string& handheld) const {
  for (const auto& [fd, open_file] : open_files_) {
    if (open_file.handheld == handheld) return true;
  }
  return false;
}

int HandheldFolder::store_from_cache(const std::string& handheld) {
  const int error = link_.store(dos_cache_path(handheld), remote_path(handheld));
  listed_ = false;  // the listing is taken again after the mount wrote a file
  if (error == 0) return 0;
  // The cached copy is not the handheld's: the next look fetches the file.
  for (auto& [key, entry] : entries_) {
    if (entry.handheld == handheld) entry.cached = false;
  }
  return failed("storing", handheld, error);
}

int HandheldFolder::find(const std::string& shown, bool fetch, Entry*& entry) {
  if (const int error = refresh_listing(); error != 0) return error;
  const auto found = entries_.find(name_key(shown));
  if (found == entries_.end()) return -ENOENT;
  entry = &found->second;
  return fetch ? fetch_into_cache(*entry) : 0;
}

int HandheldFolder::names(std::vector<std::string>& shown) {
  const std::lock_guard<std::mutex> turn(turn_);
  if (const int error = refresh_listing(); error != 0) return error;
  for (const auto& [key, entry] : entries_) shown.push_back(entry.shown);
  return 0;
}

int HandheldFolder::attributes(const std::string& shown, struct stat& facts) {
  const std::lock_guard<std::mutex> turn(turn_);
  Entry* entry = nullptr;
  if (const int error = find(shown, true, entry); error != 0) return error;
  if (::stat(linux_cache_path(entry->handheld).c_str(), &facts) != 0) return -EIO;
  facts.st_mode = S_IFREG | 0644;
  facts.st_nlink = 1;
  return 0;
}

int HandheldFolder::open(const std::string& shown, int flags, int& fd) {
  const std::lock_guard<std::mutex> turn(turn_);
  const bool truncate = (flags & O_TRUNC) != 0;
  const bool writing = (flags & O_ACCMODE) != O_RDONLY;
  Entry* entry = nullptr;
  if (const int error = find(shown, !truncate, entry); error != 0) return error;
  const std::string path = linux_cache_path(entry->handheld);
  fd = ::open(path.c_str(), (flags & (O_ACCMODE | O_TRUNC)) | (truncate ? O_CREAT : 0), 0644);
  if (fd < 0) return -errno;
  entry->cached = true;
  open_files_[fd] = OpenFile{entry->handheld, writing, writing && truncate};
  return 0;
}

int HandheldFolder::create(const std::string& shown, int& fd) {
  const std::optional<std::string> handheld = handheld_name(shown);
  if (!handheld) return -EINVAL;
  const std::lock_guard<std::mutex> turn(turn_);
  fd = ::open(linux_cache_path(*handheld).c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return -errno;
  entries_[name_key(shown)] = Entry{shown, *handheld, true};
  open_files_[fd] = OpenFile{*handheld, true, true};
  return 0;
}

void HandheldFolder::written(int fd) {
  const std::lock_guard<std::mutex> turn(turn_);
  const auto open_file = open_files_.find(fd);
  if (open_file != open_files_.end()) open_file->second.dirty = true;
}

int HandheldFolder::flush(int fd) {
  const std::lock_guard<std::mutex> turn(turn_);
  const auto open_file = open_files_.find(fd);
  if (open_file == open_files_.end() || !open_file->second.dirty) return 0;
  open_file->second.dirty = false;
  return store_from_cache(open_file->second.handheld);
}

void HandheldFolder::release(int fd) {
  const std::lock_guard<std::mutex> turn(turn_);
  open_files_.erase(fd);
  ::close(fd);
}

int HandheldFolder::change_closed(const std::string& shown,
                                  const std::function<int(const std::string& cache_path)>& change) {
  const std::lock_guard<std::mutex> turn(turn_);
  Entry* entry = nullptr;
  if (const int error = find(shown, true, entry); error != 0) return error;
  const std::string handheld = entry->handheld;
  if (const int error = change(linux_cache_path(handheld)); error != 0) return error;
  // A file open for writing under another descriptor is stored when that
  // is closed.
  bool stored_later = false;
  for (auto& [fd, open_file] : open_files_) {
    if (open_file.handheld == handheld && open_file.writing) stored_later = open_file.dirty = true;
  }
  return stored_later ? 0 : store_from_cache(handheld);
}

}  // namespace qx_mount
