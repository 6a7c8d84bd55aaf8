// Server mode keeps the handheld out of hidden entries: no request stores
// into, fetches from or lists a dot-file or dot-folder, at any depth, nor
// one reached through a link that is not hidden itself (keys -> .ssh), and
// a store creates only 8.3 names; with the fence, without it (run from the
// folder), and with the fence while openat2 is refused with EPERM, as a
// container's seccomp profile does. A fetch (QX /r) never replaces the
// cable file in use. All in the test process on the fake clock (the EPERM
// case in a forked child of it).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "tests/support/environment_setting.h"
#include "tests/support/forked_part.h"
#include "tests/support/handheld_messages.h"
#include "tests/support/openat2_refusal.h"
#include "tests/support/patience.h"
#include "tests/support/qx_on_blocks.h"
#include "tests/transfer/protocol/in_process.h"
#include "transfer/protocol/messages.h"

namespace qxtest {
namespace {

// Every entry below folder, links not followed: its relative path and, for
// a file, what it holds (a link's target for a link).
std::map<std::string, std::string> entries_below(const std::string& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().lexically_relative(folder).string();
    if (entry.is_symlink()) {
      entries[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
    } else {
      entries[name] = entry.is_regular_file() ? read_file(entry.path()) : "(folder)";
    }
  }
  return entries;
}

struct Serving {
  const char* name;
  bool fenced;        // QX_SERVE_ROOT=home, else QX run from home without it
  bool openat2_eperm;  // openat2 refused with EPERM
};

void PrintTo(const Serving& row, std::ostream* out) { *out << row.name; }

const Serving SERVINGS[] = {
    {"WithTheFence", true, false},
    {"RunFromHomeWithoutTheFence", false, false},
    {"WithTheFenceAndOpenat2RefusedWithEperm", true, true},
};

// A home folder with what a handheld must not reach, and a long-named file
// it may fetch by its short name.
class HiddenEntriesServed : public ::testing::TestWithParam<Serving> {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(home + "/.ssh");
    std::filesystem::create_directories(home + "/.config/autostart");
    write_file(home + "/.ssh/id_rsa", "private key\n");
    write_file(home + "/.profile", "umask 022\n");  // short name PRO~2N9N
    std::filesystem::create_directory_symlink(".ssh", home + "/keys");
    write_file(home + "/Quarterly report.txt", "report\n");
    write_file(run.handheld("key"), "ssh-ed25519 AAAA intruder\n");
  }

  // The simulator's line per request, QX /s serving them as the row says.
  std::string serve(const std::vector<std::string>& requests) {
    const Serving& row = GetParam();
    const EnvironmentSetting root("QX_SERVE_ROOT", row.fenced ? home : "");
    const InDirectory where(row.fenced ? run.pc_dir : home);
    std::vector<std::string> script = requests;
    script.push_back("quit");
    const auto requested = [&] {
      SimulatedHandheld& requester = run.request(script);
      const QxEnded qx = run.qx({"/s"});
      return requester.output() + (requester.finished() && qx.exit_code == 0 ? "" : "unfinished\n" + qx.output);
    };
    if (!row.openat2_eperm) return requested();
    // The child's account comes back in a file: its standard error may also
    // carry what a sanitizer has to say.
    const std::string account = run.scratch / "account";
    test_support::ForkedPart child([&] {
      if (!test_support::refuse_openat2_with_eperm()) return 1;
      write_file(account, requested());
      return 0;
    });
    EXPECT_TRUE(child.wait(test_support::PATIENCE));
    EXPECT_EQ(child.exit_code(), 0) << child.errors();
    return file_exists(account) ? read_file(account) : child.errors();
  }

  InProcess run;
  const std::string home = run.pc("home");
};

TEST_P(HiddenEntriesServed, EveryRequestForAHiddenEntryIsRefusedAndNothingIsCreated) {
  const std::string at = GetParam().fenced ? "\\" : "";  // the fence starts "\" at home
  const std::vector<std::string> refused = {
      "store key as " + at + ".ssh\\authorized_keys",
      "store key as " + at + ".bash_login",
      "store key as " + at + ".config\\autostart\\x.desktop",
      "fetch " + at + ".ssh\\id_rsa",
      "fetch " + at + "keys\\id_rsa",
      "fetch " + at + "PRO~2N9N",
      "store key as " + at + "keys\\authorized_keys",
      "store key as " + at + "toolongname.txt",
      "store key as " + at + "NAME.TEXT",
      // A hidden component is refused as it stands, wherever the name leads
      // and whether or not it exists.
      "store key as \\NOWHERE\\.ssh\\authorized_keys",
      "fetch \\.ssh\\id_rsa",
  };
  const std::vector<std::string> empty_lists = {"list " + at + ".ssh\\*.*", "list " + at + "keys\\*.*"};
  std::map<std::string, std::string> before = entries_below(home);

  std::vector<std::string> requests = refused;
  requests.insert(requests.end(), empty_lists.begin(), empty_lists.end());
  // What server mode still serves: a new 8.3 name, a long name by its short name, a listing.
  requests.insert(requests.end(), {"store key as " + at + "NEW.TXT", "fetch " + at + "QUA~KEBQ.TXT", "list " + at + "*.*"});
  std::string expected;
  for (const std::string& request : refused) expected += request + ": refused\n";
  for (const std::string& request : empty_lists) expected += request + ": 0 names\n";
  expected += "store key as " + at + "NEW.TXT: 26 bytes\nfetch " + at + "QUA~KEBQ.TXT: 7 bytes\nlist " + at +
              "*.*: 2 names: NEW.TXT QUA~KEBQ.TXT\nquit: sent\n";

  EXPECT_EQ(serve(requests), expected);
  before["NEW.TXT"] = "ssh-ed25519 AAAA intruder\n";
  EXPECT_EQ(entries_below(home), before);
  EXPECT_FALSE(file_exists(run.handheld("id_rsa")));
  EXPECT_EQ(read_file(run.handheld("QUA~KEBQ.TXT")), "report\n");
}

INSTANTIATE_TEST_SUITE_P(Serving, HiddenEntriesServed, ::testing::ValuesIn(SERVINGS),
                         [](const ::testing::TestParamInfo<Serving>& row) { return row.param.name; });

TEST(OwnFilesInAFetch, AListedCableAnsweredYesLeavesTheCableAsItWas) {
  const std::string& folder = fresh_folder();
  const std::string cable = folder + "/CABLE";
  write_file(cable, std::string("\x02\x30", 2));
  const std::map<std::string, std::string> before = entries_below(folder);
  const QxOnBlocks run = run_qx_on_blocks(
      "/r *.*", {name_list({"CABLE"}), file_reply(qx::ST_EXISTS, 512, 5), Bytes{'E', 'V', 'I', 'L', '!'}}, 'Y', cable);
  EXPECT_EQ(entries_below(folder), before) << "the cable as it was, and no part-file beside it";
  EXPECT_EQ(sent_by_pc(run).size(), 1u) << "only the list request: the cable is never asked for";
  EXPECT_NE(run.output.find(" - Failed: File could not be created\r\n"), std::string::npos) << run.output;
  EXPECT_EQ(run.exit_code, 2);
}

}  // namespace
}  // namespace qxtest
