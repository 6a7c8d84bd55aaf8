#pragma once
#include <stdexcept>
#include <string>

// Where the mount keeps the files it fetched: the user's cache folder for
// it, $XDG_CACHE_HOME/qx-mount (by default ~/.cache/qx-mount, mode 0700),
// and in it one folder for each run, locked while the run lasts. A run
// killed before it could remove its folder leaves it unlocked: the next run
// removes it.
namespace qx_mount {

struct CacheFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The user's cache folder for the mount, from the environment (not made).
std::string user_cache_folder();

class RunCache {
 public:
  // Makes the user's cache folder when it is missing, removes the folders
  // of runs that no running mount holds, and makes this run's. Throws
  // CacheFailure with one line when that cannot be done. The run's folder
  // is a plain ASCII path, as the protocol's PC names must be.
  explicit RunCache(const std::string& user_cache);
  // Removes the run's folder.
  ~RunCache();
  RunCache(const RunCache&) = delete;
  RunCache& operator=(const RunCache&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int held_ = -1;  // the run's folder, locked
};

}  // namespace qx_mount
