// QX_SERVE_ROOT=DIR fences server mode in: every name that the handheld
// sends starts at DIR (a drive and a leading "\" mean DIR), ".." never
// climbs above it, a symbolic link that leads out of it is not followed;
// anything outside is refused (ST_REFUSED) and a list outside is empty. A DIR
// that is no folder ends QX before the port is used. The fence holds while
// another program swaps a file inside with a link that leads out. Run in the
// test process against the block-level handheld, and against the simulated
// Corvantix for the swaps.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <stdio.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "tests/support/environment_setting.h"
#include "tests/support/files.h"
#include "tests/support/handheld_messages.h"
#include "tests/support/qx_on_blocks.h"
#include "tests/support/scratch_dir.h"
#include "tests/transfer/protocol/in_process.h"
#include "transfer/protocol/data_phase.h"

namespace {

using namespace test_support;
using qxtest::InProcess;

constexpr std::uint16_t BLOCK = 512;
constexpr qx::FileFacts THREE_BYTES{0, (21 << 9) | (2 << 5) | 3, 3};

// QX_SERVE_ROOT set for one test.
class ServeRootSetting : public EnvironmentSetting {
 public:
  explicit ServeRootSetting(const std::string& value) : EnvironmentSetting("QX_SERVE_ROOT", value) {}
};

std::vector<Bytes> pc_blocks(const QxOnBlocks& run) {
  std::vector<Bytes> blocks;
  for (const auto& block : run.passed) {
    if (block.from_pc) blocks.push_back(block.data);
  }
  return blocks;
}

Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

qx::FileFacts facts_of(const std::string& dos_path) {
  qx::FileFacts facts;
  EXPECT_TRUE(qx::find_pc_file(dos_path.c_str(), facts)) << dos_path;
  return facts;
}

// The folder served, inside a folder that holds what must stay out of reach.
class ServeRootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(folder / "ROOT/ETC");
    write_file(folder / "ROOT/ETC/PASSWD", "inside PASSWD\n");
    write_file(folder / "ROOT/A.TXT", "served\n");
    write_file(folder / "OUT.TXT", "outside\n");
    std::filesystem::create_symlink(folder / "OUT.TXT", folder / "ROOT/LINK.TXT");
    std::filesystem::create_directories(folder / "ETC");
    write_file(folder / "ETC/PASSWD", "outside PASSWD\n");
    // Where QX is started: below the root, so that a relative ".." would
    // lead out of it without the fence.
    std::filesystem::create_directories(folder / "ROOT/DEEP/ER");
    std::filesystem::current_path(folder / "ROOT/DEEP/ER");
  }
  ScratchDir folder;
  InDirectory inside_folder{folder.path()};
};

TEST_F(ServeRootTest, NamesInsideAreServedAndEverythingOutsideRefused) {
  const qx::FileFacts passwd = facts_of(folder / "ROOT/ETC/PASSWD");
  const qx::FileFacts a_txt = facts_of(folder / "ROOT/A.TXT");
  const ServeRootSetting root(folder / "ROOT");
  const QxOnBlocks run = run_qx_on_blocks("/s", {fetch_request(BLOCK, "\\ETC\\PASSWD"), short_message(qx::ST_EXISTS),
                                         fetch_request(BLOCK, "..\\..\\ETC\\PASSWD"),
                                         fetch_request(BLOCK, "C:\\..\\OUT.TXT"),
                                         fetch_request(BLOCK, "LINK.TXT"),
                                         store_request(BLOCK, THREE_BYTES, "..\\X"),
                                         store_request(BLOCK, THREE_BYTES, "DEEP\\..\\..\\X"),
                                         list_request(BLOCK, "*.*"),
                                         list_request(BLOCK, "..\\*.*"),
                                         fetch_request(BLOCK, "a.txt"), short_message(qx::ST_EXISTS)}, 'Y');
  const Bytes refused_fetch = file_reply(qx::ST_REFUSED, BLOCK, qx::FileFacts{});
  const Bytes refused_store = short_message(qx::ST_REFUSED, BLOCK);
  EXPECT_EQ(pc_blocks(run), (std::vector<Bytes>{file_reply(qx::ST_EXISTS, BLOCK, passwd), bytes("inside PASSWD\n"),
                                                refused_fetch, refused_fetch, refused_fetch, refused_store,
                                                refused_store, name_list({"A.TXT"}), name_list({}),
                                                file_reply(qx::ST_EXISTS, BLOCK, a_txt), bytes("served\n")}));
  EXPECT_FALSE(std::filesystem::exists(folder / "X"));
  EXPECT_FALSE(std::filesystem::exists(folder / "ROOT/X"));
  EXPECT_EQ(run.output.find("Receiving"), std::string::npos) << run.output;
}

TEST_F(ServeRootTest, ALinkLeadingOutIsNotFollowedForAStore) {
  std::filesystem::create_directory_symlink(folder.path(), folder / "ROOT/UP");
  const ServeRootSetting root(folder / "ROOT");
  const QxOnBlocks run = run_qx_on_blocks("/s", {store_request(BLOCK, THREE_BYTES, "UP\\OUT.TXT"),
                                         store_request(BLOCK, THREE_BYTES, "UP\\NEW.TXT")}, 'Y');
  EXPECT_EQ(pc_blocks(run), (std::vector<Bytes>{short_message(qx::ST_REFUSED, BLOCK),
                                                short_message(qx::ST_REFUSED, BLOCK)}));
  EXPECT_EQ(read_file(folder / "OUT.TXT"), "outside\n");
  EXPECT_FALSE(std::filesystem::exists(folder / "NEW.TXT"));
}

TEST_F(ServeRootTest, ARootThatIsNoFolderEndsQxBeforeTheHandheldHearsAnything) {
  for (const std::string& value : {folder / "NONE", folder / "OUT.TXT"}) {
    const ServeRootSetting root(value);
    ::testing::internal::CaptureStderr();
    const QxOnBlocks run = run_qx_on_blocks("/s", {list_request(BLOCK, "*.*")}, 'Y');
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_TRUE(run.passed.empty());
    EXPECT_EQ(errors.rfind("QX: QX_SERVE_ROOT=" + value + ": ", 0), 0u) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  }
}

TEST_F(ServeRootTest, WithoutTheSettingServerModeReachesEveryPath) {
  const QxOnBlocks run = run_qx_on_blocks("/s", {fetch_request(BLOCK, "..\\..\\..\\OUT.TXT"), short_message(qx::ST_EXISTS)}, 'Y');
  const std::vector<Bytes> sent = pc_blocks(run);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0][0], qx::ST_EXISTS);
  EXPECT_EQ(sent[1], bytes("outside\n"));
}

// A file served, race.txt, and beside it swap, a link to a file outside the
// root; another thread exchanges the two names (renameat2 RENAME_EXCHANGE)
// over and over while the handheld makes its requests of QX /s.
class SwapRace : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(root);
    write_file(root + "/race.txt", INSIDE);
    write_file(outside, OUTSIDE);
    std::filesystem::create_symlink(outside, root + "/swap");
  }

  // Serves the requests while the names are swapped; the simulator's line per request.
  std::string serve_while_swapping(const std::vector<std::string>& requests) {
    const ServeRootSetting fence(root);
    std::atomic<bool> stop{false};
    std::atomic<long> swaps{0};
    std::thread swapper([&] {
      const std::string first = root + "/race.txt";
      const std::string second = root + "/swap";
      while (!stop.load()) {
        if (renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) == 0) ++swaps;
        sched_yield();
      }
    });
    std::vector<std::string> script = requests;
    script.push_back("quit");
    SimulatedHandheld& requester = run.request(script);
    const QxEnded qx = run.qx({"/s"});
    stop = true;
    swapper.join();
    EXPECT_TRUE(requester.finished()) << requester.output() << qx.output;
    EXPECT_EQ(qx.exit_code, 0) << qx.output;
    EXPECT_GT(swaps.load(), 0) << "the names were never swapped";
    return requester.output();
  }

  // What the root holds besides the two names: a part-file left would show.
  std::vector<std::string> other_entries() const {
    std::vector<std::string> others;
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
      const std::string name = entry.path().filename();
      if (name != "race.txt" && name != "swap") others.push_back(name);
    }
    return others;
  }

  // Of one size: a file opened in place of the other would pass for it.
  const std::string INSIDE = filler(1000, 8);
  const std::string OUTSIDE = filler(1000, 9);
  InProcess run;
  const std::string root = run.pc("ROOT");
  const std::string outside = run.pc("OUTSIDE.TXT");
};

TEST_F(SwapRace, NoFetchDeliversAByteOfTheFileOutside) {
  constexpr int FETCHES = 150;
  std::vector<std::string> requests;
  for (int i = 0; i < FETCHES; ++i) requests.push_back("fetch race.txt to GOT" + std::to_string(i));
  const std::string told = serve_while_swapping(requests);
  int delivered = 0;
  for (int i = 0; i < FETCHES; ++i) {
    const std::string got = run.handheld("GOT" + std::to_string(i));
    if (!file_exists(got)) continue;
    ++delivered;
    EXPECT_EQ(read_file(got), INSIDE) << "fetch " << i;
  }
  EXPECT_GT(delivered, 0) << told;
  EXPECT_EQ(read_file(outside), OUTSIDE);
}

TEST_F(SwapRace, NoStoreWithOverwriteReachesTheFileOutside) {
  constexpr int STORES = 60;
  write_file(run.handheld("NEW.TXT"), "stored by the handheld\n");
  const std::vector<std::string> requests(STORES, "store NEW.TXT as race.txt yes");
  const std::string told = serve_while_swapping(requests);
  EXPECT_NE(told.find("overwritten"), std::string::npos) << told;
  EXPECT_EQ(read_file(outside), OUTSIDE);
  EXPECT_EQ(other_entries(), std::vector<std::string>{});
}

}  // namespace
