#pragma once
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "mount/call_turn.h"
#include "mount/handheld_link.h"

// One handheld folder as a folder of files: the listing, kept for a while,
// and a cache folder that holds every file once it was looked at. Every
// call takes its turn: one exchange at a time on the link, and no call waits
// longer than the connection limit for its turn, nor at all once its caller
// is gone. Calls return 0 or a negative errno.
namespace qx_mount {

struct FolderSettings {
  std::string handheld_folder;  // a DOS path in code page 437; empty: the handheld's current folder
  std::chrono::milliseconds listing_lifetime{5000};
  std::chrono::milliseconds connection_limit{10000};
  std::string cache_dir;        // a Linux folder of the mount's own, in ASCII
  // Told one line for each failure (the foreground's standard error).
  std::function<void(const std::string&)> tell_failure;
};

class HandheldFolder {
 public:
  HandheldFolder(FolderSettings settings, HandheldLink& link);

  // The names shown; -ENOENT when the handheld has no such folder.
  int names(std::vector<std::string>& shown);
  // A file's attributes: the first look fetches it into the cache.
  int attributes(const std::string& shown, struct stat& facts);
  // Opens the cached copy (fetched first unless truncate: it is replaced
  // whole) and gives its descriptor. A file opened for writing is stored
  // once, when it is released or synced, and only when it was changed (a
  // truncating open is a change) since it was last stored.
  int open(const std::string& shown, int flags, int& fd);
  // A new file: EINVAL for a name the handheld cannot hold.
  int create(const std::string& shown, int& fd);
  // Stores the file open as fd now when it was changed since it was last
  // stored: whether it is stored.
  int sync(int fd);
  // The last close: stores the file when it was changed since it was last
  // stored, and closes fd.
  void release(int fd);
  // Marks the open file changed (a write, or a change of size or time
  // through it).
  void written(int fd);
  // A change made by name: applied to the cached copy, and stored at once
  // when it changed the size or date, unless the file is open for writing
  // (then it is stored at its release).
  int change_closed(const std::string& shown, const std::function<int(const std::string& cache_path)>& change);
  // Brings a link that a call left behind back in step, in its turn: for a
  // thread of the mount's own, so that the next call finds it in step.
  void catch_up();

 private:
  struct Entry {
    std::string shown;     // the name in the mount
    std::string handheld;  // the handheld's name
    bool cached = false;
  };
  struct OpenFile {
    std::string handheld;
    bool writing = false;
    bool changed = false;  // since it was last stored
  };

  int refresh_listing();
  bool is_open(const std::string& handheld);
  // The entry of shown, fetched into the cache when fetch is set.
  int find(const std::string& shown, bool fetch, Entry*& entry);
  int fetch_into_cache(Entry& entry);
  int store_from_cache(const std::string& handheld);
  int failed(const std::string& what, const std::string& handheld, int error);
  // Whether the name may go to the handheld as QX would send it.
  bool sendable(const std::string& handheld) const;
  std::string linux_cache_path(const std::string& handheld) const;
  std::string dos_cache_path(const std::string& handheld) const;
  std::string remote_path(const std::string& handheld) const;

  FolderSettings settings_;
  HandheldLink& link_;
  std::function<bool()> caller_gone_;
  CallTurn turn_;
  // Held by the turn:
  std::map<std::string, Entry> entries_;  // by name_key
  bool listed_ = false;
  std::chrono::steady_clock::time_point listed_at_;
  // Writes mark files changed without waiting for the turn.
  std::mutex open_files_lock_;
  std::map<int, OpenFile> open_files_;
};

}  // namespace qx_mount
