// Dot-files are hidden entries in the DOS view: QX never replaces one,
// whichever of its names a handheld gives, and in server mode the handheld
// neither stores over nor fetches one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/support/expected_output.h"
#include "tests/support/files.h"
#include "tests/support/handheld_messages.h"
#include "tests/support/qx_on_blocks.h"
#include "tests/support/sandbox.h"
#include "transfer/protocol/messages.h"

namespace {

using namespace test_support;

const std::string BASHRC = "export PATH\n";
const std::string PROFILE = "umask 022\n";

std::vector<std::string> folder_names() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(sandbox().path())) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no fixed order, so the names are sorted to compare with a constant
  // list.
  std::sort(names.begin(), names.end());
  return names;
}

// In the order std::sort gives: the dot comes before the letters. Any extra, lost or renamed entry
// makes the comparison fail.
const std::vector<std::string> FIXTURE_WITH_DOT_FILES = {".bashrc", ".profile", "A.TXT", "EMPTY", "SUB"};

// Restoring the folder comes first, so that the dot-files are added to a clean fixture and nothing
// from an earlier run remains.
void place_dot_files() {
  const std::string& folder = fresh_folder();
  write_file(folder + "/.bashrc", BASHRC);
  write_file(folder + "/.profile", PROFILE);
}

TEST(HiddenEntries, AFetchLeavesDotFilesAsTheyWereByLongAndShortName) {
  place_dot_files();
  const std::vector<std::string> listed = {".BASHRC", "BAS~OD15", ".PROFILE", "PRO~2N9N"};
  std::vector<Bytes> blocks = {name_list(listed)};
  for (std::size_t i = 0; i < listed.size(); ++i) {  // what a handheld would send if asked
    blocks.push_back(file_reply(qx::ST_EXISTS, 512, 5));
    blocks.push_back(Bytes{'E', 'V', 'I', 'L', '!'});
  }
  const QxOnBlocks run = run_qx_on_blocks("/r *.*", blocks);

  EXPECT_EQ(read_file(".bashrc"), BASHRC);
  EXPECT_EQ(read_file(".profile"), PROFILE);
  EXPECT_EQ(folder_names(), FIXTURE_WITH_DOT_FILES);
  EXPECT_EQ(sent_by_pc(run).size(), 1u) << "only the list request: no fetch is asked for a hidden entry";
  // A long name is no name the handheld can hold, and is refused as such; a
  // short name is refused as the hidden entry it names.
  const std::string not_created = waiting() + " - Failed: File could not be created\r\n" + cleared();
  const std::string refused = file_line("Receiving ", ".BASHRC", failed("Bad filename")) + not_created +
                              file_line("Receiving ", ".PROFILE", failed("Bad filename")) + not_created;
  EXPECT_EQ(run.output, waiting() + cleared() + refused + "\t   0 files of    4 transferred\r\n");
  EXPECT_EQ(run.exit_code, 2);
}

// Every form of the name that resolves to .bashrc in the folder.
std::vector<std::string> names_of_bashrc() {
  std::string absolute = sandbox().path() + "/.bashrc";
  std::replace(absolute.begin(), absolute.end(), '/', '\\');
  // Covers letter case, the short name with and without a trailing dot, a drive prefix, a detour
  // through SUB and the full path with backslashes.
  return {".bashrc", ".BASHRC", "BAS~OD15", "bas~od15.", "C:.BASHRC", "SUB\\..\\.BASHRC", absolute};
}

TEST(HiddenEntries, AServerModeStoreAndFetchAreRefusedAtOnce) {
  sandbox();
  for (const std::string& name : names_of_bashrc()) {
    place_dot_files();
    const QxOnBlocks run =
        run_qx_on_blocks("/s", {store_request(512, 700, name), fetch_request(512, name), quit_request()});
    EXPECT_EQ(read_file(".bashrc"), BASHRC) << name;
    EXPECT_EQ(folder_names(), FIXTURE_WITH_DOT_FILES) << name;
    EXPECT_EQ(sent_by_pc(run), (std::vector<Bytes>{short_message(qx::ST_REFUSED, 512),
                                                   file_reply(qx::ST_REFUSED, 512, qx::FileFacts{})}))
        << name;
    EXPECT_EQ(run.output.find("Receiving"), std::string::npos) << name << "\n" << run.output;
  }
}

}  // namespace
