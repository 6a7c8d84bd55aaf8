// QX's resources, in one process on the fake clock: a PC disk that fills up
// in the middle of a file (a file size limit while QX runs, with SIGXFSZ
// ignored, so that a write falls short as on a full disk), and a long run of
// server mode whose open descriptors and memory must not grow with the
// requests it serves.
#include <gtest/gtest.h>
#include <malloc.h>

#include <dirent.h>

#include <sstream>
#include <streambuf>

#include "tests/transfer/protocol/in_process.h"

namespace qxtest {
namespace {

const std::string DISK_FULL = "Disk full or directory does not exist";
constexpr int BLOCK_SIZE = 1024;
constexpr std::size_t FILE_SIZE = 3000;  // blocks of 1024, 1024 and 952 bytes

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
    InProcess run;
    const std::string data = filler(FILE_SIZE, 3);
    write_file(run.handheld("BIG.BIN"), data);
    SimulatedHandheld& handheld = run.serve({"--block-size", std::to_string(BLOCK_SIZE), "--requests", "2"});
    const QxEnded qx = run.qx({"/r", "BIG.BIN"}, "", room.bytes);
    EXPECT_TRUE(handheld.finished());
    const std::string line = waiting() + cleared() +
                             file_line("Receiving ", "BIG.BIN", room.fits ? SUCCESSFUL : failed(DISK_FULL));
    EXPECT_EQ(qx.output, line + summary(room.fits ? 1 : 0, 1));
    EXPECT_EQ(qx.exit_code, room.fits ? 0 : 2);
    const std::string fetched = room.fits ? "fetch BIG.BIN: 3000 bytes\n"
                                          : "fetch BIG.BIN: 3000 bytes sent, not stored (status 0x10)\n";
    EXPECT_EQ(handheld.output(), "list BIG.BIN: 1 name: BIG.BIN\n" + fetched);
    if (room.fits) {
      EXPECT_EQ(read_file(run.pc("BIG.BIN")), data);
    } else {
      EXPECT_FALSE(file_exists(run.pc("BIG.BIN")));
    }
  }
}

// The handheld storing a file into a full disk in server mode: the same,
// and server mode goes on with the next request.
TEST(DiskFull, AStoreIntoAFullDiskInServerModeDeletesThePartialFileAndRefusesIt) {
  for (const Room& room : ROOMS) {
    SCOPED_TRACE(room.name);
    InProcess run;
    const std::string data = filler(FILE_SIZE, 4);
    write_file(run.handheld("BIG.BIN"), data);
    write_file(run.pc("HERE.TXT"), "here");
    SimulatedHandheld& handheld =
        run.request({"store BIG.BIN bs=" + std::to_string(BLOCK_SIZE), "list *.*", "quit"});
    const QxEnded qx = run.qx({"/s"}, "", room.bytes);
    EXPECT_TRUE(handheld.finished());
    const std::string ending = room.fits ? SUCCESSFUL : failed(DISK_FULL) + "\r\n";
    EXPECT_EQ(qx.output, waiting() + waiting() + cleared() + "Receiving BIG.BIN" + ending + waiting() + waiting() +
                             "\r\n");
    EXPECT_EQ(qx.exit_code, 0);
    const std::string stored = room.fits ? "store BIG.BIN as BIG.BIN: 3000 bytes\n"
                                         : "store BIG.BIN as BIG.BIN: 3000 bytes sent, not stored (0x10)\n";
    const std::string listed = room.fits ? "list *.*: 2 names: BIG.BIN HERE.TXT\n" : "list *.*: 1 name: HERE.TXT\n";
    EXPECT_EQ(handheld.output(), stored + listed + "quit: sent\n");
    if (room.fits) {
      EXPECT_EQ(read_file(run.pc("BIG.BIN")), data);
    } else {
      EXPECT_FALSE(file_exists(run.pc("BIG.BIN")));
    }
  }
}

// ---- a long run of server mode

int open_descriptors() {
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  int count = 0;
  while (const dirent* entry = ::readdir(dir)) count += entry->d_name[0] != '.' ? 1 : 0;
  ::closedir(dir);
  return count - 1;  // the one that reads the folder
}

// The bytes the process has taken from the allocator and not given back.
long heap_in_use() {
  const struct mallinfo2 info = ::mallinfo2();
  return static_cast<long>(info.uordblks + info.hblkhd);
}

// The requests of the run: every kind QX serves, files fetched (one of them
// empty, one absent) and stored over the files of the first round (so that
// the folders stay the same from then on), and listings. The last of each
// hundred is a listing that names the hundred, so that its answer shows
// when that hundred is done.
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

struct Usage {
  int descriptors;
  long heap;
  bool hundred_done;  // the hundred's last request was answered, none failed
};

// The handheld's input, a hundred requests at a time. It is asked for more
// only once the last request of a hundred has been answered, while QX waits
// for the next request with nothing of the last one open: then the process's
// descriptors and memory are taken, after the test's own records of the run
// (QX's output, the handheld's, the clock's) have been looked at and emptied.
class HundredsOfRequests : public std::streambuf {
 public:
  HundredsOfRequests(int hundreds, InProcess& run, std::string& qx_output)
      : hundreds_(hundreds), run_(run), qx_output_(qx_output) {}
  std::vector<Usage> usage;

 protected:
  int_type underflow() override {
    if (served_ > hundreds_) return traits_type::eof();
    if (served_ > 0) measure();
    ++served_;
    text_ = served_ <= hundreds_ ? hundred_requests(served_) : "quit\n";
    setg(text_.data(), text_.data(), text_.data() + text_.size());
    return traits_type::to_int_type(text_[0]);
  }

 private:
  void measure() {
    const std::string answers = run_.simulator->take_output();
    const bool done = answers.find("list HUNDRED" + std::to_string(served_) + ": 0 names\n") != std::string::npos &&
                      answers.find("failed") == std::string::npos &&
                      qx_output_.find(" - Failed: ") == std::string::npos;
    qx_output_.clear();
    qx_output_.shrink_to_fit();
    run_.clock.sleeps.clear();
    run_.clock.sleeps.shrink_to_fit();
    text_.clear();
    text_.shrink_to_fit();
    usage.push_back({open_descriptors(), heap_in_use(), done});
  }

  int hundreds_;
  InProcess& run_;
  std::string& qx_output_;
  int served_ = 0;
  std::string text_;
};

TEST(ServerResources, DescriptorsAndMemoryStayTheSameOverAThousandRequests) {
  InProcess run;
  write_file(run.pc("A.TXT"), filler(700, 5));
  write_file(run.pc("EMPTY.TXT"), "");
  write_file(run.handheld("B.TXT"), filler(300, 6));
  write_file(run.handheld("EMPTY.TXT"), "");
  std::string qx_output;
  HundredsOfRequests requests(10, run, qx_output);
  std::istream input(&requests);
  SimulatedHandheld& handheld = run.request({}, &input);
  TestKeys keys;
  const QxEnded qx = run_qx_in_process({"/s"}, handheld, run.clock, keys, -1, &qx_output);
  EXPECT_TRUE(handheld.finished());
  EXPECT_EQ(handheld.exit_code(), 0) << handheld.errors();
  EXPECT_EQ(handheld.output(), "quit: sent\n");
  EXPECT_EQ(qx.exit_code, 0);

  std::ostringstream seen;
  for (std::size_t i = 0; i < requests.usage.size(); ++i) {
    seen << (i + 1) * 100 << " requests" << (requests.usage[i].hundred_done ? "" : " (NOT ALL SERVED)") << ": "
         << requests.usage[i].descriptors << " descriptors, " << requests.usage[i].heap << " bytes of heap\n";
  }
  std::printf("%s", seen.str().c_str());
  ASSERT_EQ(requests.usage.size(), 10u) << seen.str();
  for (const Usage& hundred : requests.usage) EXPECT_TRUE(hundred.hundred_done) << seen.str();
  EXPECT_EQ(requests.usage.back().descriptors, requests.usage.front().descriptors) << seen.str();
  // Under AddressSanitizer the allocator is its own, and LeakSanitizer
  // judges what is never given back: memory is judged here in the other
  // builds, by how it grows, not by how much: a buffer that reaches its size
  // (the stream buffers, the allocator's own tables) steps up once, a leak
  // steps up with every hundred. The smallest leak, one allocation of 16
  // bytes a request, grows by at least 1,600 bytes a hundred.
#if !defined(__SANITIZE_ADDRESS__)
  constexpr long STEP = 512;        // growth over one hundred that counts as a step up
  constexpr int ONE_TIME_STEPS = 2;  // the most steps up that buffers reaching their size may take
  static_assert(STEP < 16 * 100 && ONE_TIME_STEPS < 10 / 2, "a leak of 16 bytes a request steps up every hundred");
  int steps_up = 0;
  for (std::size_t i = 1; i < requests.usage.size(); ++i) {
    steps_up += requests.usage[i].heap - requests.usage[i - 1].heap > STEP ? 1 : 0;
  }
  EXPECT_LE(steps_up, ONE_TIME_STEPS) << seen.str();
#endif
}

}  // namespace
}  // namespace qxtest
