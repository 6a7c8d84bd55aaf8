// The mount's cached copies against a block-level handheld in one process on
// the fake clock: whatever bytes a shown name holds, its file is fetched
// into a copy inside the cache folder, the one the mount then reads.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "mount/handheld_folder.h"
#include "platform/dos/cp437.h"
#include "tests/support/fake_link_run.h"
#include "tests/support/files.h"
#include "tests/support/handheld_messages.h"
#include "tests/support/scratch_dir.h"

namespace {

using test_support::Bytes;

constexpr std::uint32_t LIMIT_TICKS = 40;

struct NameCase {
  const char* what;
  std::string handheld;  // code page 437
};

TEST(CachedCopy, HoldsTheDataOfItsOwnNameInsideTheCache) {
  const std::vector<NameCase> cases = {
      {"a name with small accented letters, which a DOS path would fold", "\x82T\x82.TXT"},
      {"a name outside ASCII", "\x81"
                               "BER.TXT"},
      {"a plain name", "PLAIN.TXT"},
  };
  for (const NameCase& c : cases) {
    const test_support::ScratchDir scratch;
    const std::string cache = scratch / "cache";
    std::filesystem::create_directory(cache);
    test_support::LinkRun run({test_support::name_list({c.handheld}),
                               test_support::file_reply(qx::ST_EXISTS, 512, 4), Bytes{'d', 'a', 't', 'a'}},
                              'N');
    qx_mount::HandheldLink link{LIMIT_TICKS, [] { return false; }};
    qx_mount::FolderSettings settings;
    settings.listing_lifetime = std::chrono::hours(1);
    settings.cache_dir = cache;
    qx_mount::HandheldFolder folder(settings, link);

    const std::string shown = dos::cp437_to_utf8(c.handheld);
    struct stat facts {};
    EXPECT_EQ(folder.attributes(shown, facts), 0) << c.what;
    EXPECT_EQ(test_support::names_in(scratch.path()), std::vector<std::string>{"cache"}) << c.what;
    EXPECT_EQ(test_support::names_in(cache).size(), 1u) << c.what;
    int fd = -1;
    if (folder.open(shown, O_RDONLY, fd) != 0) {
      ADD_FAILURE() << c.what << ": no cached copy to open";
      continue;
    }
    char held[8] = {};
    EXPECT_EQ(::pread(fd, held, sizeof held, 0), 4) << c.what;
    EXPECT_STREQ(held, "data") << c.what;
    folder.release(fd);
  }
}

}  // namespace
