#include "mount/handheld_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "mount/handheld_names.h"
#include "platform/dos/control_bytes.h"
#include "platform/dos/cp437.h"
#include "transfer/names/names.h"

namespace qx_mount {
namespace {

// Errors travel as negative errno values, while strerror wants the positive number.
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

// What the mount shows of a cached file that a change by name may touch.
struct Shown {
  off_t size = 0;
  timespec modified{};
};

std::optional<Shown> shown_facts(const std::string& linux_path) {
  struct stat facts {};
  if (::stat(linux_path.c_str(), &facts) != 0) return std::nullopt;
  return Shown{facts.st_size, facts.st_mtim};
}

bool same(const std::optional<Shown>& before, const std::optional<Shown>& after) {
  return before && after && before->size == after->size && before->modified.tv_sec == after->modified.tv_sec &&
         before->modified.tv_nsec == after->modified.tv_nsec;
}

}  // namespace

HandheldFolder::HandheldFolder(FolderSettings settings, HandheldLink& link)
    : settings_(std::move(settings)), link_(link), caller_gone_([&link] { return link.caller_gone(); }) {
  std::string& folder = settings_.handheld_folder;
  if (!folder.empty() && folder.back() != '\\' && folder.back() != ':') folder += '\\';
}

std::string HandheldFolder::remote_path(const std::string& handheld) const {
  return settings_.handheld_folder + handheld;
}

bool HandheldFolder::sendable(const std::string& handheld) const {
  return remote_path(handheld).size() <= qx::MAX_NAME_CHARS;
}

std::string HandheldFolder::linux_cache_path(const std::string& handheld) const {
  return settings_.cache_dir + "/" + cache_name(handheld);
}

std::string HandheldFolder::dos_cache_path(const std::string& handheld) const {
  std::string dos = "C:";
  // With the cache folder "/tmp/q", "A.TXT" becomes "C:\tmp\q\A.TXT".
  for (const char ch : linux_cache_path(handheld)) dos += ch == '/' ? '\\' : ch;
  return dos;
}

int HandheldFolder::failed(const std::string& what, const std::string& handheld, int error) {
  if (settings_.tell_failure) {
    // The folder was given by the user: its control bytes never reach a terminal either.
    const std::string name = dos::control_bytes_masked(remote_path(handheld));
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
  // when it is released.
  for (const auto& [key, entry] : entries_) {
    if (is_open(entry.handheld)) fresh.emplace(key, entry);
  }
  for (const std::string& handheld : listed) {
    const std::optional<std::string> shown = shown_name(handheld);
    if (!shown || !sendable(handheld)) continue;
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

// The file is received under its own name, so that every block can be seen
// to reach it; what a failed fetch left is removed.
int HandheldFolder::fetch_into_cache(Entry& entry) {
  if (entry.cached) return 0;
  const std::string path = linux_cache_path(entry.handheld);
  ::unlink(path.c_str());
  const int error = link_.fetch(remote_path(entry.handheld), dos_cache_path(entry.handheld), path);
  if (error != 0) {
    ::unlink(path.c_str());
    return failed("fetching", entry.handheld, error);
  }
  entry.cached = true;
  return 0;
}

bool HandheldFolder::is_open(const std::string& handheld) {
  const std::lock_guard<std::mutex> lock(open_files_lock_);
  for (const auto& [fd, open_file] : open_files_) {
    if (open_file.handheld == handheld) return true;
  }
  return false;
}

int HandheldFolder::store_from_cache(const std::string& handheld) {
  const int error = link_.store(dos_cache_path(handheld), remote_path(handheld));
  listed_ = false;  // the listing is taken again after the mount wrote a file
  if (error == 0) return 0;
  // The cached copy is not the handheld's: the next look fetches the file,
  // once nobody has it open.
  if (!is_open(handheld)) {
    for (auto& [key, entry] : entries_) {
      if (entry.handheld == handheld) entry.cached = false;
    }
  }
  return failed("storing", handheld, error);
}

int HandheldFolder::find(const std::string& shown, bool fetch, Entry*& entry) {
  if (const int error = refresh_listing(); error != 0) return error;
  const auto found = entries_.find(name_key(shown));
  if (found == entries_.end()) return -ENOENT;
  // Points into entries_ and holds only until the next refresh_listing replaces the map.
  entry = &found->second;
  return fetch ? fetch_into_cache(*entry) : 0;
}

int HandheldFolder::names(std::vector<std::string>& shown) {
  const TurnHeld turn(turn_, settings_.connection_limit, caller_gone_);
  if (turn.error() != 0) return turn.error();
  if (const int error = refresh_listing(); error != 0) return error;
  for (const auto& [key, entry] : entries_) shown.push_back(entry.shown);
  return 0;
}

int HandheldFolder::attributes(const std::string& shown, struct stat& facts) {
  const TurnHeld turn(turn_, settings_.connection_limit, caller_gone_);
  if (turn.error() != 0) return turn.error();
  Entry* entry = nullptr;
  if (const int error = find(shown, true, entry); error != 0) return error;
  if (::stat(linux_cache_path(entry->handheld).c_str(), &facts) != 0) return -EIO;
  facts.st_mode = S_IFREG | 0644;
  facts.st_nlink = 1;
  return 0;
}

int HandheldFolder::open(const std::string& shown, int flags, int& fd) {
  const TurnHeld turn(turn_, settings_.connection_limit, caller_gone_);
  if (turn.error() != 0) return turn.error();
  const bool truncate = (flags & O_TRUNC) != 0;
  const bool writing = (flags & O_ACCMODE) != O_RDONLY;
  Entry* entry = nullptr;
  if (const int error = find(shown, !truncate, entry); error != 0) return error;
  const std::string path = linux_cache_path(entry->handheld);
  fd = ::open(path.c_str(), (flags & (O_ACCMODE | O_TRUNC)) | (truncate ? O_CREAT : 0) | O_CLOEXEC, 0644);
  if (fd < 0) return -errno;
  entry->cached = true;
  const std::lock_guard<std::mutex> lock(open_files_lock_);
  open_files_[fd] = OpenFile{entry->handheld, writing, writing && truncate};
  return 0;
}

int HandheldFolder::create(const std::string& shown, int& fd) {
  const std::optional<std::string> handheld = handheld_name(shown);
  if (!handheld) return -EINVAL;
  if (!sendable(*handheld)) return -ENAMETOOLONG;
  const TurnHeld turn(turn_, settings_.connection_limit, caller_gone_);
  if (turn.error() != 0) return turn.error();
  fd = ::open(linux_cache_path(*handheld).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return -errno;
  entries_[name_key(shown)] = Entry{shown, *handheld, true};
  const std::lock_guard<std::mutex> lock(open_files_lock_);
  open_files_[fd] = OpenFile{*handheld, true, true};
  return 0;
}

void HandheldFolder::written(int fd) {
  const std::lock_guard<std::mutex> lock(open_files_lock_);
  const auto open_file = open_files_.find(fd);
  if (open_file != open_files_.end()) open_file->second.changed = true;
}

int HandheldFolder::sync(int fd) {
  const TurnHeld turn(turn_, settings_.connection_limit, caller_gone_);
  if (turn.error() != 0) return turn.error();
  std::string handheld;
  {
    const std::lock_guard<std::mutex> lock(open_files_lock_);
    const auto open_file = open_files_.find(fd);
    if (open_file == open_files_.end() || !open_file->second.changed) return 0;
    open_file->second.changed = false;
    handheld = open_file->second.handheld;
  }
  const int error = store_from_cache(handheld);
  if (error != 0) written(fd);  // still to be stored, at the release at the latest
  return error;
}

// Nobody waits for a release: it waits for its turn as long as it takes.
void HandheldFolder::release(int fd) {
  const TurnHeld turn(turn_);
  OpenFile released;
  {
    const std::lock_guard<std::mutex> lock(open_files_lock_);
    const auto open_file = open_files_.find(fd);
    if (open_file != open_files_.end()) {
      released = open_file->second;
      open_files_.erase(open_file);
    }
  }
  if (released.changed) store_from_cache(released.handheld);
  ::close(fd);
}

void HandheldFolder::catch_up() {
  const TurnHeld turn(turn_);
  link_.catch_up();
}

int HandheldFolder::change_closed(const std::string& shown,
                                  const std::function<int(const std::string& cache_path)>& change) {
  const TurnHeld turn(turn_, settings_.connection_limit, caller_gone_);
  if (turn.error() != 0) return turn.error();
  Entry* entry = nullptr;
  if (const int error = find(shown, true, entry); error != 0) return error;
  const std::string handheld = entry->handheld;
  const std::string path = linux_cache_path(handheld);
  const std::optional<Shown> before = shown_facts(path);
  if (const int error = change(path); error != 0) return error;
  if (same(before, shown_facts(path))) return 0;
  // A file open for writing is stored at its release.
  bool stored_later = false;
  {
    const std::lock_guard<std::mutex> lock(open_files_lock_);
    for (auto& [fd, open_file] : open_files_) {
      if (open_file.handheld == handheld && open_file.writing) stored_later = open_file.changed = true;
    }
  }
  return stored_later ? 0 : store_from_cache(handheld);
}

}  // namespace qx_mount
