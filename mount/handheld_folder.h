#pragma once
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "mount/handheld_link.h"

// One handheld folder as a folder of files: the listing, kept for a while,
// and a cache folder that holds every file once it was looked at. Every
// call takes its turn: one exchange at a time on the link. Calls return 0 or
// a negative errno.
namespace qx_mount {

struct FolderSettings {
  std::string handheld_folder;  // a DOS path in code page 437; empty: the handheld's current folder
  std::chrono::milliseconds listing_lifetime{5000};
  std::string cache_dir;        // a Linux folder of the mount's own, in ASCII
  // Told one line for each failure (the foreground's standard error).
  std::function<void(const std::string&)> tell_failure;
};

class HandheldFolder {
 public:
  HandheldFolder(FolderSettings settings, HandheldLink& link);

  int names(std::vector<std::string>& shown);
  // A file's attributes: the first look fetches it into the cache.
  int attributes(const std::string& shown, struct stat& facts);
  // Opens the cached copy (fetched first unless truncate: it is replaced
  // whole) and gives its descriptor. writing: it is stored on the handheld
  // when flushed.
  int open(const std::string& shown, int flags, int& fd);
  // A new file: EINVAL for a name the handheld cannot hold.
  int create(const std::string& shown, int& fd);
  // Stores the file open as fd when it was written since it was last stored.
  int flush(int fd);
  void release(int fd);
  // Marks the open file written (a change of size or time through it).
  void written(int fd);
  // A change made by name: applied to the cached copy, and stored at once
  // unless the file is open for writing (then it is stored on its close).
  int change_closed(const std::string& shown, const std::function<int(const std::string& cache_path)>& change);

 private:
  struct Entry {
    std::string shown;     // the name in the mount
    std::string handheld;  // the handheld's name
    bool cached = false;
  };
  struct OpenFile {
    std::string handheld;
    bool writing = false;
    bool dirty = false;  // written since it was last stored
  };

  int refresh_listing();
  bool is_open(const std::string& handheld) const;
  // The entry of shown, fetched into the cache when fetch is set.
  int find(const std::string& shown, bool fetch, Entry*& entry);
  int fetch_into_cache(Entry& entry);
  int store_from_cache(const std::string& handheld);
  int failed(const std::string& what, const std::string& handheld, int error);
  std::string linux_cache_path(const std::string& handheld) const;
  std::string dos_cache_path(const std::string& handheld) const;
  std::string remote_path(const std::string& handheld) const;

  FolderSettings settings_;
  HandheldLink& link_;
  std::mutex turn_;
  std::map<std::string, Entry> entries_;  // by name_key
  bool listed_ = false;
  std::chrono::steady_clock::time_point listed_at_;
  std::map<int, OpenFile> open_files_;
};

}  // namespace qx_mount
