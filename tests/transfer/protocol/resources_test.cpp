// QX's resources: a PC disk that fills up in the middle of a file (a file
// size limit on QX, with SIGXFSZ ignored, so that a write falls short as on
// a full disk), and a long run of server mode whose open descriptors and
// resident memory must not grow with the requests it serves.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/port/cable_format.h"
#include "transfer_session.h"

namespace qxtest {
namespace {

const std::string DISK_FULL = "Disk full or directory does not exist";
constexpr int BLOCK_SIZE = 1024;
constexpr std::size_t FILE_SIZE = 3000;  // blocks of 1024, 1024 and 952 bytes

// The cable at rest, made before QX starts: with no room for files, QX
// could not make it itself.
void lay_cable(const TransferSession& session) {
  write_file(session.cable, std::string{static_cast<char>(port::CABLE_PC_IDLE), static_cast<char>(port::CABLE_STATUS_IDLE)});
}

struct Room {
  const char* name;
  long bytes;  // the most a file of QX's may hold
  bool fits;
};

// Where the room ends, relative to the blocks of the file.
const Room ROOMS[] = {
    {"no room at all", 0, false},
    {"room up to the end of a block", 2 * BLOCK_SIZE, false},
    {"room ending inside a block", 2500, false},
    {"room for exactly the file", static_cast<long>(FILE_SIZE), true},
};

// QX fetching into a disk that fills up: the rest of the file is drained,
// the partial file deleted, the handheld told ST_REFUSED (0x10), and the
// file's line ends with the message; a file that just fits arrives whole.
TEST(DiskFull, AFetchIntoAFullDiskDeletesThePartialFileAndRefusesIt) {
  for (const Room& room : ROOMS) {
    SCOPED_TRACE(room.name);
    TransferSession session;
    const std::string data = pattern_bytes(FILE_SIZE, 3);
    write_file(session.handheld("BIG.BIN"), data);
    lay_cable(session);
    const auto handheld = session.start_simulator({"--block-size", std::to_string(BLOCK_SIZE), "--requests", "2"});
    const auto qx = session.start_qx({"/r", "BIG.BIN"}, room.bytes);
    qx->close_input();
    ASSERT_TRUE(qx->wait(seconds(120))) << qx->output();
    ASSERT_TRUE(handheld->wait(seconds(120))) << handheld->output();
    const std::string line = waiting() + cleared() +
                             file_line("Receiving ", "BIG.BIN", room.fits ? SUCCESSFUL : failed(DISK_FULL));
    EXPECT_EQ(qx->output(), line + summary(room.fits ? 1 : 0, 1));
    EXPECT_EQ(qx->exit_code(), room.fits ? 0 : 2);
    if (room.fits) {
      EXPECT_EQ(read_file(session.pc("BIG.BIN")), data);
      EXPECT_NE(handheld->output().find("fetch BIG.BIN: 3000 bytes\n"), std::string::npos) << handheld->output();
    } else {
      EXPECT_FALSE(file_exists(session.pc("BIG.BIN")));
      EXPECT_NE(handheld->output().find("fetch BIG.BIN: 3000 bytes sent, not stored (status 0x10)\n"),
                std::string::npos)
          << handheld->output();
    }
  }
}

// The handheld storing a file into a full disk in server mode: the same,
// and server mode goes on with the next request.
TEST(DiskFull, AStoreIntoAFullDiskInServerModeDeletesThePartialFileAndRefusesIt) {
  for (const Room& room : ROOMS) {
    SCOPED_TRACE(room.name);
    TransferSession session;
    const std::string data = pattern_bytes(FILE_SIZE, 4);
    write_file(session.handheld("BIG.BIN"), data);
    write_file(session.pc("HERE.TXT"), "here");
    lay_cable(session);
    const auto qx = session.start_qx({"/s"}, room.bytes);
    const auto handheld =
        session.start_requests({"store BIG.BIN bs=" + std::to_string(BLOCK_SIZE), "list *.*", "quit"});
    ASSERT_TRUE(handheld->wait(seconds(120))) << handheld->output();
    ASSERT_TRUE(qx->wait(seconds(120))) << qx->output();
    const std::string ending = room.fits ? SUCCESSFUL : failed(DISK_FULL) + "\r\n";
    EXPECT_EQ(qx->output(), waiting() + waiting() + cleared() + "Receiving BIG.BIN" + ending + waiting() +
                                waiting() + "\r\n");
    EXPECT_EQ(qx->exit_code(), 0);
    const std::string stored = room.fits ? "store BIG.BIN as BIG.BIN: 3000 bytes\n"
                                         : "store BIG.BIN as BIG.BIN: 3000 bytes sent, not stored (0x10)\n";
    const std::string listed = room.fits ? "list *.*: 3 names: BIG.BIN HERE.TXT QX.COM\n"
                                         : "list *.*: 2 names: HERE.TXT QX.COM\n";
    EXPECT_EQ(handheld->output(), stored + listed + "quit: sent\n");
    if (room.fits) {
      EXPECT_EQ(read_file(session.pc("BIG.BIN")), data);
    } else {
      EXPECT_FALSE(file_exists(session.pc("BIG.BIN")));
    }
  }
}

// ---- a long run of server mode

int open_descriptors(pid_t pid) {
  DIR* dir = ::opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
  if (dir == nullptr) return -1;
  int count = 0;
  while (const dirent* entry = ::readdir(dir)) count += entry->d_name[0] != '.' ? 1 : 0;
  ::closedir(dir);
  return count;
}

long resident_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

struct Usage {
  int descriptors;
  long resident;
};

// The requests of the run: every kind QX serves, files fetched (one of them
// empty, one absent) and stored over the files of the first round (so that
// the folders stay the same from then on), and listings, which cost the
// fewest blocks: a request costs QX at least 6 ticks of turnarounds. The
// last of each hundred is a listing that names the hundred, so that its
// answer shows when that hundred is done.
std::string hundred_requests(int hundred) {
  std::string script;
  for (int round = 0; round < 5; ++round) {
    script += "fetch A.TXT to F.TXT\nstore B.TXT yes\nfetch EMPTY.TXT\nstore EMPTY.TXT as EMPTY2.TXT yes\n"
              "fetch NONE.TXT\n";
    for (int list = 0; list < (round < 4 ? 15 : 14); ++list) {
      script += list % 3 == 0 ? "list *.TXT\n" : list % 3 == 1 ? "list \\*.*\n" : "list SUB\\*.*\n";
    }
  }
  return script + "list HUNDRED" + std::to_string(hundred) + "\n";
}

// Each request costs QX at least 6 ticks of its own turnarounds and the
// handheld its own: a hundred takes about 75 s. The optimised build serves a
// thousand; under the sanitizers, which run every test again, three hundred
// show the same. QX_TEST_SOAK_HUNDREDS chooses another count (2 or more).
int hundreds_to_serve() {
#if defined(__SANITIZE_ADDRESS__)
  constexpr int DEFAULT_HUNDREDS = 3;
#else
  constexpr int DEFAULT_HUNDREDS = 10;
#endif
  const char* asked = std::getenv("QX_TEST_SOAK_HUNDREDS");
  const int hundreds = asked != nullptr ? std::atoi(asked) : 0;
  return hundreds >= 2 ? hundreds : DEFAULT_HUNDREDS;
}

TEST(ServerResources, DescriptorsAndMemoryStayTheSameOverHundredsOfRequests) {
  TransferSession session;
  write_file(session.pc("A.TXT"), pattern_bytes(700, 5));
  write_file(session.pc("EMPTY.TXT"), "");
  write_file(session.handheld("B.TXT"), pattern_bytes(300, 6));
  write_file(session.handheld("EMPTY.TXT"), "");
  // The shell hands QX its own process number, so that the test can look at
  // QX's descriptors and memory.
  const std::string pid_file = session.scratch / "qx.pid";
  Process qx({{"/bin/sh", "-c", "echo $$ > \"$1\" && exec \"$0\" /s", session.qx, pid_file},
              session.pc_dir,
              {{"QX_PORT", "cable:" + session.cable}}});
  Process handheld({{bin_dir() + "/corvantix-sim", "request", "--cable", session.cable}, session.handheld_dir, {}});
  std::vector<Usage> usage;
  pid_t pid = 0;
  const int hundreds = hundreds_to_serve();
  for (int hundred = 1; hundred <= hundreds; ++hundred) {
    handheld.write_input(hundred_requests(hundred));
    ASSERT_TRUE(handheld.wait_for_output("list HUNDRED" + std::to_string(hundred) + ": 0 names\n", seconds(300)))
        << handheld.output() << handheld.errors();
    if (pid == 0) pid = static_cast<pid_t>(std::stol(read_file(pid_file)));
    // QX now waits for the next request, with nothing of the last one open.
    usage.push_back({open_descriptors(pid), resident_kib(pid)});
  }
  handheld.write_input("quit\n");
  handheld.close_input();
  ASSERT_TRUE(handheld.wait(seconds(120)));
  ASSERT_TRUE(qx.wait(seconds(120)));
  EXPECT_EQ(handheld.exit_code(), 0) << handheld.output();
  EXPECT_EQ(qx.exit_code(), 0);

  std::ostringstream seen;
  for (std::size_t i = 0; i < usage.size(); ++i) {
    seen << (i + 1) * 100 << " requests: " << usage[i].descriptors << " descriptors, " << usage[i].resident
         << " KiB resident\n";
  }
  std::printf("%s", seen.str().c_str());
  ASSERT_GT(usage.front().descriptors, 0) << seen.str();
  EXPECT_EQ(usage.back().descriptors, usage.front().descriptors) << seen.str();
  // A few pages either way come and go with the allocator; a leak grows.
  // AddressSanitizer keeps freed memory in quarantine, so there the resident
  // size grows without a leak: memory is judged in the optimised build.
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_LE(usage.back().resident, usage.front().resident + 16) << seen.str();
#endif
}

}  // namespace
}  // namespace qxtest
