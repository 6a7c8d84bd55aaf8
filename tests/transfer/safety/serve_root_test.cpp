// QX_SERVE_ROOT=DIR fences server mode in: every name that the handheld
// sends starts at DIR (a drive and a leading "\" mean DIR), ".." never
// climbs above it, a symbolic link that leads out of it is not followed;
// anything outside is refused (ST_REFUSED) and a list outside is empty. A DIR
// that is no folder ends QX before the port is used. Run in the test process
// against the block-level handheld.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "tests/support/files.h"
#include "tests/support/handheld_messages.h"
#include "tests/support/qx_run.h"
#include "tests/support/scratch_dir.h"
#include "transfer/protocol/data_phase.h"

namespace {

using namespace test_support;

constexpr std::uint16_t BLOCK = 512;
constexpr qx::FileFacts THREE_BYTES{0, (21 << 9) | (2 << 5) | 3, 3};

// QX_SERVE_ROOT set for one test.
class ServeRootSetting {
 public:
  explicit ServeRootSetting(const std::string& value) { setenv("QX_SERVE_ROOT", value.c_str(), 1); }
  ~ServeRootSetting() { unsetenv("QX_SERVE_ROOT"); }
  ServeRootSetting(const ServeRootSetting&) = delete;
  ServeRootSetting& operator=(const ServeRootSetting&) = delete;
};

std::vector<Bytes> pc_blocks(const QxRun& run) {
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
  const QxRun run = run_qx("/s", {fetch_request(BLOCK, "\\ETC\\PASSWD"), short_message(qx::ST_EXISTS),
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
  const QxRun run = run_qx("/s", {store_request(BLOCK, THREE_BYTES, "UP\\OUT.TXT"),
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
    const QxRun run = run_qx("/s", {list_request(BLOCK, "*.*")}, 'Y');
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_TRUE(run.passed.empty());
    EXPECT_EQ(errors.rfind("QX: QX_SERVE_ROOT=" + value + ": ", 0), 0u) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  }
}

TEST_F(ServeRootTest, WithoutTheSettingServerModeReachesEveryPath) {
  const QxRun run = run_qx("/s", {fetch_request(BLOCK, "..\\..\\..\\OUT.TXT"), short_message(qx::ST_EXISTS)}, 'Y');
  const std::vector<Bytes> sent = pc_blocks(run);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0][0], qx::ST_EXISTS);
  EXPECT_EQ(sent[1], bytes("outside\n"));
}

}  // namespace
