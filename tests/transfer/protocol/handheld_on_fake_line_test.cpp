// QX on the fake line against a block-level handheld: PC files that cannot
// be sent as announced and requests whose block size leaves no room, where
// nothing may leave the handheld waiting for data that never comes; and the
// short names it lists, which must still mean the same files later.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/fake_link_run.h"
#include "tests/support/files.h"
#include "tests/support/handheld_messages.h"
#include "tests/support/scratch_dir.h"
#include "transfer/console/messages.h"
#include "transfer/run/run_state.h"
#include "transfer/link/exchange.h"
#include "transfer/link/link_call.h"
#include "transfer/link/link_state.h"
#include "transfer/protocol/commands.h"
#include "transfer/protocol/messages.h"

namespace {

using test_support::BlockHandheld;
using test_support::Bytes;
using test_support::fetch_request;
using test_support::LinkRun;
using test_support::list_request;
using test_support::short_message;

constexpr off_t FOUR_GIB = off_t{1} << 32;
constexpr uid_t NOBODY = 65534;


// The current folder for the length of a test: a scratch folder that any
// user may enter, so that QX may run as another user in it.
class InScratch {
 public:
  InScratch() { ::chmod(scratch_.path().c_str(), 0755); }
  void write(const std::string& name, const std::string& content, mode_t mode = 0644) const {
    test_support::write_file(scratch_ / name, content, mode);
  }
  // A sparse file of 4 GiB: larger than a DOS size can tell.
  void write_huge(const std::string& name) const {
    const int fd = ::open((scratch_ / name).c_str(), O_CREAT | O_WRONLY, 0644);
    if (fd < 0 || ::ftruncate(fd, FOUR_GIB) != 0 || ::close(fd) != 0) throw std::runtime_error("no huge file");
  }
  std::string path(const std::string& name) const { return scratch_ / name; }

 private:
  test_support::ScratchDir scratch_;
  test_support::InDirectory inside_{scratch_.path()};
};

// A file without read permission is readable to root: QX then runs as
// nobody for the operation.
template <typename Operation>
void run_unprivileged(Operation operation) {
  const bool root = ::geteuid() == 0;
  if (root && ::seteuid(NOBODY) != 0) throw std::runtime_error("seteuid");
  operation();
  if (root && ::seteuid(0) != 0) throw std::runtime_error("seteuid back");
}

// The name field of every StoreRequest that QX sent, in order.
std::vector<std::string> stored_names(const BlockHandheld& handheld) {
  std::vector<std::string> names;
  for (const auto& block : handheld.passed()) {
    if (block.from_pc && block.data.size() == qx::REQUEST_CAPACITY && block.data[0] == qx::REQ_STORE) {
      names.emplace_back(reinterpret_cast<const char*>(&block.data[qx::AT_STORE_NAME]));
    }
  }
  return names;
}

// The blocks that passed, as the handheld saw them: QX's requests by their
// name, everything else by its length.
std::vector<std::string> handheld_view(const BlockHandheld& handheld) {
  std::vector<std::string> view;
  for (const auto& block : handheld.passed()) {
    const bool named = block.from_pc && block.data.size() == sizeof(qx::FetchRequest) &&
                       (block.data[0] == qx::REQ_FETCH || block.data[0] == qx::REQ_LIST);
    if (named) {
      view.push_back((block.data[0] == qx::REQ_FETCH ? "fetch " : "list ") +
                     std::string(reinterpret_cast<const char*>(&block.data[qx::AT_NAME])));
    } else {
      view.push_back((block.from_pc ? "from QX, " : "to QX, ") + std::to_string(block.data.size()) + " bytes");
    }
  }
  return view;
}

// The data QX sent after the StoreRequest for name, up to the next request.
std::string data_sent_for(const BlockHandheld& handheld, const std::string& name) {
  std::string data;
  bool inside = false;
  for (const auto& block : handheld.passed()) {
    if (!block.from_pc) continue;
    if (block.data.size() == qx::REQUEST_CAPACITY && block.data[0] == qx::REQ_STORE) {
      inside = name == reinterpret_cast<const char*>(&block.data[qx::AT_STORE_NAME]);
    } else if (inside) {
      data.append(block.data.begin(), block.data.end());
    }
  }
  return data;
}

std::size_t blocks_from_pc(const BlockHandheld& handheld) {
  std::size_t count = 0;
  for (const auto& block : handheld.passed()) count += block.from_pc ? 1 : 0;
  return count;
}

void start_send(const char* pattern) {
  std::strcpy(qx::pc_name, pattern);
  std::strcpy(qx::remote_name, "");
  qx::exit_code = 0;
}

void start_fetch(const char* pattern) {
  std::strcpy(qx::remote_name, pattern);
  std::strcpy(qx::pc_name, "*.*");
  qx::exit_code = 0;
}

// Every run speaks English, in a scratch folder of its own.
class HandheldOnFakeLine : public testing::Test {
 protected:
  void SetUp() override { qx::language = qx::LANG_ENGLISH; }
  InScratch folder;
};

std::string failed_line(const std::string& name) {
  return "Transmitting " + name + " - Failed: File could not be opened\r\n";
}

TEST_F(HandheldOnFakeLine, AreReportedWithoutAMessageAndTheBatchGoesOn) {
  folder.write("A.TXT", "first file\r\n");
  folder.write("B.TXT", "no one may read this", 0000);
  folder.write_huge("BIG.BIN");
  folder.write("C.TXT", "third file\r\n");
  const std::uint16_t limit = qx::BLOCK_LIMIT_MAX;
  // Answers for the two files that can go: absent, then stored.
  LinkRun run({short_message(qx::ST_ABSENT, limit), short_message(qx::ST_EXISTS, 0),
                     short_message(qx::ST_ABSENT, limit), short_message(qx::ST_EXISTS, 0)},
                    'N');
  start_send("*.*");
  run_unprivileged(qx::send_command);

  EXPECT_EQ(stored_names(run.handheld), (std::vector<std::string>{"A.TXT", "C.TXT"}));
  EXPECT_EQ(data_sent_for(run.handheld, "A.TXT"), "first file\r\n");
  EXPECT_EQ(data_sent_for(run.handheld, "C.TXT"), "third file\r\n");
  EXPECT_NE(run.output.find(failed_line("B.TXT")), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(failed_line("BIG.BIN")), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("\t   2 files of    4 transferred"), std::string::npos) << run.output;
  EXPECT_EQ(qx::exit_code, 1);
}

// The file name is cut to keep bytes once its first data block has passed
// (the second block from the PC: its request or reply comes first).
void shrink_after_first_block(LinkRun& run, const std::string& path, off_t keep) {
  run.handheld.on_passed = [path, keep, seen = 0](const BlockHandheld::Passed& block) mutable {
    if (block.from_pc && ++seen == 2 && ::truncate(path.c_str(), keep) != 0) std::perror("truncate");
  };
}

TEST_F(HandheldOnFakeLine, AFileThatShrinksWhileItIsSentEndsTheBatch) {
  folder.write("A.TXT", std::string(64, 'a'));
  folder.write("B.TXT", std::string(64, 'b'));
  LinkRun run({short_message(qx::ST_ABSENT, 16), short_message(qx::ST_EXISTS, 0),
                     short_message(qx::ST_ABSENT, 16), short_message(qx::ST_EXISTS, 0)},
                    'N');
  shrink_after_first_block(run, folder.path("A.TXT"), 20);  // A.TXT goes first
  start_send("*.*");
  qx::send_command();

  EXPECT_EQ(stored_names(run.handheld), std::vector<std::string>{"A.TXT"}) << "the batch went on";
  EXPECT_EQ(data_sent_for(run.handheld, "A.TXT"), std::string(16, 'a'));  // only the block that was whole
  EXPECT_NE(run.output.find(" - Failed: File could not be opened\r\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("\t   0 files of    2 transferred"), std::string::npos) << run.output;
  EXPECT_EQ(qx::exit_code, 2);
}

// A reply too long for its buffer is refused after its length, with the
// handheld still inside the frame: bytes 0x5A there would pass for the sync
// of the next request, any byte after it for its acknowledgement. That
// request would be lost and the handheld's next answer, to an earlier
// request, stored under its name. The handheld tries the block three times.
TEST_F(HandheldOnFakeLine, EveryFetchRequestReachesTheHandheldBeforeItsAnswerIsStored) {
  const Bytes too_long(sizeof(qx::FileReply) + 1, qx::SYNC_READY);
  LinkRun run({test_support::name_list({"A.TXT", "B.TXT", "C.TXT", "D.TXT"}), too_long,
               test_support::file_reply(qx::ST_EXISTS, 512, 5), Bytes{'h', 'e', 'l', 'l', 'o'}},
              'N');
  start_fetch("*.TXT");
  qx::fetch_command();

  EXPECT_EQ(handheld_view(run.handheld),
            (std::vector<std::string>{"list *.TXT", "to QX, 26 bytes", "fetch A.TXT", "fetch B.TXT", "fetch C.TXT",
                                      "fetch D.TXT", "to QX, 11 bytes", "to QX, 5 bytes", "from QX, 3 bytes"}));
  EXPECT_EQ(test_support::read_file(folder.path("D.TXT")), "hello");
  for (const char* refused : {"A.TXT", "B.TXT", "C.TXT"}) {
    EXPECT_EQ(test_support::read_file(folder.path(refused)), "") << refused;
  }
  EXPECT_NE(run.output.find("Receiving C.TXT - Failed: Communications error\r\n"), std::string::npos)
      << run.output;
  EXPECT_EQ(qx::exit_code, 1);
}

const Bytes QUIT{qx::REQ_QUIT};

TEST_F(HandheldOnFakeLine, AServedFetchOfAFileThatCannotBeReadIsAnsweredAbsent) {
  folder.write("B.TXT", "no one may read this", 0000);
  folder.write_huge("BIG.BIN");
  LinkRun run({fetch_request(512, "B.TXT"), fetch_request(512, "BIG.BIN"), QUIT}, 'N');
  run_unprivileged(qx::server_command);

  std::vector<Bytes> replies;
  for (const auto& block : run.handheld.passed()) {
    if (block.from_pc) replies.push_back(block.data);
  }
  const Bytes absent = test_support::file_reply(qx::ST_ABSENT, 512, qx::FileFacts{});
  EXPECT_EQ(replies, (std::vector<Bytes>{absent, absent}));
  EXPECT_NE(run.output.find(failed_line("B.TXT")), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(failed_line("BIG.BIN")), std::string::npos) << run.output;
}

TEST_F(HandheldOnFakeLine, AServedFileThatShrinksEndsServerMode) {
  folder.write("A.TXT", std::string(64, 'a'));
  LinkRun run({fetch_request(16, "A.TXT"), list_request(512, "*.*"), QUIT}, 'N');
  shrink_after_first_block(run, folder.path("A.TXT"), 20);
  qx::server_command();

  // The FileReply and the one whole data block; the list goes unanswered.
  EXPECT_EQ(blocks_from_pc(run.handheld), 2u);
  EXPECT_NE(run.output.find("Transmitting A.TXT - Failed: File could not be opened\r\n"), std::string::npos)
      << run.output;
}

// A request of the handheld whose block size is too small for any answer.
struct TinyBlockCase {
  const char* name;
  Bytes request;
};
void PrintTo(const TinyBlockCase& each, std::ostream* out) { *out << each.name; }

class TinyBlockSize : public HandheldOnFakeLine, public testing::WithParamInterface<TinyBlockCase> {};

TEST_P(TinyBlockSize, IsACommunicationsErrorBeforeAnythingIsSent) {
  folder.write("A.TXT", "a");
  LinkRun run({GetParam().request, QUIT}, 'N');
  qx::server_command();

  EXPECT_EQ(blocks_from_pc(run.handheld), 0u);
  EXPECT_NE(run.output.find(" - Failed: Communications error\r\n"), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Requests, TinyBlockSize,
    testing::Values(TinyBlockCase{"ListOfOneByte", list_request(1, "*.*")},
                    TinyBlockCase{"ListOfNoBytes", list_request(0, "*.*")},
                    TinyBlockCase{"FetchOfNoBytes", fetch_request(0, "A.TXT")}),
    [](const testing::TestParamInfo<TinyBlockCase>& each) { return std::string(each.param.name); });

// The handheld lists the PC's files, the folder gains a name that sorts
// before them, and the handheld stores over a name it listed.
TEST_F(HandheldOnFakeLine, AListedShortNameStillMeansItsFileWhenStoredOverLater) {
  folder.write("report number 1.txt", "one");
  folder.write("report number 2.txt", "two");
  std::vector<Bytes> lists;
  {
    LinkRun run({list_request(512, "*.TXT"), QUIT}, 'N');
    qx::server_command();
    for (const auto& block : run.handheld.passed()) {
      if (block.from_pc) lists.push_back(block.data);
    }
  }
  ASSERT_EQ(lists.size(), 1u);
  const qx::NameList listed = qx::read_name_list(lists[0].data(), lists[0].size());
  ASSERT_EQ(listed.count, 2);
  const std::string first = listed.names;  // the search goes by Linux name: report number 1.txt

  folder.write("report number 0.txt", "zero");
  qx::FileFacts facts;
  facts.size = 3;
  LinkRun run({test_support::store_request(512, facts, first), short_message(qx::ANS_PROCEED, 512),
                     Bytes{'n', 'e', 'w'}, QUIT},
                    'N');
  qx::server_command();
  EXPECT_EQ(test_support::read_file(folder.path("report number 1.txt")), "new") << first;
  EXPECT_EQ(test_support::read_file(folder.path("report number 0.txt")), "zero") << first;
  EXPECT_EQ(test_support::read_file(folder.path("report number 2.txt")), "two") << first;
}

}  // namespace
