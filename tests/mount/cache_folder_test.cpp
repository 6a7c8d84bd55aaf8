// The mount's cache folders: where they go, who may look into them, and
// the folders of runs that ended without removing theirs.
#include <stdlib.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "mount/cache_folder.h"
#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"

namespace {

// Uses lstat, so a symbolic link would be judged by itself and not by its target. The mask keeps
// the setuid, setgid and sticky bits too, so a comparison with 0700 also fails on those.
mode_t mode_of(const std::string& path) {
  struct stat facts {};
  EXPECT_EQ(::lstat(path.c_str(), &facts), 0) << path;
  return facts.st_mode & 07777;
}

// Sets an environment variable for a test's while, or unsets it.
class Environment {
 public:
  Environment(const char* name, const char* value) : name_(name) {
    // Copied into a string, because the setenv or unsetenv below may invalidate the pointer getenv
    // returned.
    if (const char* before = std::getenv(name)) before_ = before;
    if (value != nullptr) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~Environment() {
    // An empty before_ means the variable was unset, which differs from one set to "".
    if (before_) ::setenv(name_, before_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive this object; the tests pass literals.
  const char* name_;
  std::optional<std::string> before_;
};

TEST(UserCacheFolder, IsQxMountUnderXdgCacheHomeElseUnderHomesCache) {
  const Environment home("HOME", "/home/someone");
  {
    const Environment cache_home("XDG_CACHE_HOME", "/var/cache/someone");
    EXPECT_EQ(qx_mount::user_cache_folder(), "/var/cache/someone/qx-mount");
  }
  // The cast gives the list one element type, const char*; a bare nullptr beside string literals
  // would not compile.
  for (const char* unusable : {static_cast<const char*>(nullptr), "", "relative/cache"}) {
    const Environment cache_home("XDG_CACHE_HOME", unusable);
    EXPECT_EQ(qx_mount::user_cache_folder(), "/home/someone/.cache/qx-mount") << (unusable ? unusable : "unset");
  }
}

TEST(RunCache, IsAPrivateFolderOfItsOwnRemovedAtItsEnd) {
  test_support::ScratchDir scratch;
  // The test creates neither cache nor qx-mount, so RunCache has to make both levels.
  const std::string user_cache = scratch / "cache/qx-mount";
  std::string run_path;
  {
    const qx_mount::RunCache run(user_cache);
    run_path = run.path();
    EXPECT_EQ(std::filesystem::path(run_path).parent_path(), user_cache);
    EXPECT_EQ(mode_of(user_cache), 0700u);
    EXPECT_EQ(mode_of(run_path), 0700u);
    // Leaves the folder non-empty, so its removal has to take the contents along.
    test_support::write_file(run_path + "/A.TXT", "cached");
  }
  EXPECT_FALSE(std::filesystem::exists(run_path));
  // A folder made open by someone else's umask is made private again.
  ::chmod(user_cache.c_str(), 0755);
  const qx_mount::RunCache again(user_cache);
  EXPECT_EQ(mode_of(user_cache), 0700u);
}

TEST(RunCache, RemovesTheFoldersOfEndedRunsAndKeepsThoseOfRunningOnes) {
  test_support::ScratchDir scratch;
  const std::string user_cache = scratch / "qx-mount";
  const auto running = std::make_unique<qx_mount::RunCache>(user_cache);
  // Made after running is constructed, as that constructor could otherwise clear it before next
  // does.
  std::filesystem::create_directory(user_cache + "/QM00ABCD");  // a killed run's
  test_support::write_file(user_cache + "/QM00ABCD/LEFT.TXT", "left behind");
  std::filesystem::create_directory(user_cache + "/OTHER");  // not a run's
  const qx_mount::RunCache next(user_cache);
  EXPECT_FALSE(std::filesystem::exists(user_cache + "/QM00ABCD"));
  EXPECT_TRUE(std::filesystem::exists(running->path()));
  EXPECT_TRUE(std::filesystem::exists(user_cache + "/OTHER"));
}

TEST(RunCache, RefusesAFolderThatIsNoPlainAsciiPath) {
  EXPECT_THROW(qx_mount::RunCache("/tmp/caf\xC3\xA9/qx-mount"), qx_mount::CacheFailure);
  // All ASCII, but 5 + 100 + 9 = 114 characters long, so this refusal cannot come from a byte
  // above 0x7F.
  EXPECT_THROW(qx_mount::RunCache("/tmp/" + std::string(100, 'x') + "/qx-mount"), qx_mount::CacheFailure);
}

}  // namespace
