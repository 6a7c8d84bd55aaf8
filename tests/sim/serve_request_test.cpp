// Two simulators over a real cable file: one serves its drive, the other
// plays the PC's end and makes requests of it.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string SIM = std::string(QX_BIN_DIR) + "/corvantix-sim";
constexpr int RUN_LIMIT_SECONDS = 180;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::time_t local_time(int year, int month, int day, int hour, int minute, int second) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

void set_mtime(const std::string& path, std::time_t when) {
  const timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

std::time_t mtime_of(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return -1;
  return info.st_mtime;
}

std::string pattern_bytes(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + seed * 7 + i / 251) & 0xFF);
  return bytes;
}

std::vector<std::string> entries_of(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// A simulator run as a process, its output in files.
class SimProcess {
 public:
  // input: a file for standard input, else /dev/null.
  SimProcess(const std::vector<std::string>& arguments, const std::string& folder,
             const std::string& name, const std::string& input = "/dev/null")
      : out_(folder + "/" + name + ".out"), err_(folder + "/" + name + ".err") {
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(folder.c_str()) != 0) _exit(126);
      const int out = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int in = open(input.c_str(), O_RDONLY);
      dup2(in, 0);
      dup2(out, 1);
      dup2(err, 2);
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(SIM.c_str()));
      for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      execv(SIM.c_str(), argv.data());
      _exit(127);
    }
  }
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;
  ~SimProcess() {
    if (pid_ > 0 && !finished_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // The exit status; -1 when it had to be killed after the limit.
  int wait(int seconds = RUN_LIMIT_SECONDS) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        finished_ = true;
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    finished_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  void signal(int number) { kill(pid_, number); }
  std::string out() const { return read_file(out_); }
  std::string err() const { return read_file(err_); }

 private:
  std::string out_;
  std::string err_;
  pid_t pid_ = -1;
  bool finished_ = false;
};

class SimPair : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/sim-pair-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    drive_ = root_ + "/drive";
    local_ = root_ + "/local";
    cable_ = root_ + "/cable";
    mkdir(drive_.c_str(), 0755);
    mkdir(local_.c_str(), 0755);
  }
  void TearDown() override { std::system(("rm -rf '" + root_ + "'").c_str()); }

  std::unique_ptr<SimProcess> serve(std::vector<std::string> options) {
    std::vector<std::string> arguments = {"serve", drive_, "--cable", cable_};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return std::make_unique<SimProcess>(arguments, root_, "serve");
  }

  std::unique_ptr<SimProcess> request(std::vector<std::string> lines,
                                      std::vector<std::string> options = {}) {
    std::vector<std::string> arguments = {"request", "--pc-end", "--cable", cable_};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(), lines.begin(), lines.end());
    return std::make_unique<SimProcess>(arguments, local_, "request");
  }

  std::string root_, drive_, local_, cable_;
};

TEST_F(SimPair, FetchStoreAndListWithOverwriteAnswersRefusalsAndDates) {
  const std::string readme = pattern_bytes(5000, 1);
  write_file(drive_ + "/README.TXT", readme);
  write_file(drive_ + "/EMPTY.DAT", "");
  const std::time_t readme_time = local_time(2001, 2, 3, 4, 5, 6);
  set_mtime(drive_ + "/README.TXT", readme_time);
  const std::string first = pattern_bytes(3000, 2);
  const std::string second = pattern_bytes(1200, 3);
  write_file(local_ + "/first.bin", first);
  write_file(local_ + "/second.bin", second);
  const std::time_t first_time = local_time(1999, 12, 31, 23, 59, 58);
  set_mtime(local_ + "/first.bin", first_time);

  const std::vector<std::string> script = {
      "list *.*",
      "fetch C:\\README.TXT to got.txt",
      "fetch EMPTY.DAT",
      "fetch NOPE.TXT to nope.txt",
      "fetch LONGNAME99.TXT to long.txt",
      "store first.bin as NEW.BIN",
      "store second.bin as NEW.BIN no",
      "store second.bin as new.bin",
      "store first.bin as \"BAD NAME.BIN\"",
      "store first.bin as \\NONE\\X.BIN",
      "list \\NONE\\*.*",
      "list *.BIN",
  };
  auto server = serve({"--requests", std::to_string(script.size())});
  auto requester = request(script);
  EXPECT_EQ(requester->wait(), 0) << requester->err();
  EXPECT_EQ(server->wait(), 0) << server->err();

  EXPECT_EQ(requester->out(),
            "list *.*: 2 names: EMPTY.DAT README.TXT\n"
            "fetch C:\\README.TXT: 5000 bytes\n"
            "fetch EMPTY.DAT: 0 bytes\n"
            "fetch NOPE.TXT: absent\n"
            "fetch LONGNAME99.TXT: refused\n"
            "store first.bin as NEW.BIN: 3000 bytes\n"
            "store second.bin as NEW.BIN: exists, not overwritten\n"
            "store second.bin as new.bin: exists, not overwritten\n"
            "store first.bin as BAD NAME.BIN: refused\n"
            "store first.bin as \\NONE\\X.BIN: 3000 bytes sent, not stored (0x10)\n"
            "list \\NONE\\*.*: error 3\n"
            "list *.BIN: 1 name: NEW.BIN\n");
  EXPECT_EQ(server->out(),
            std::string("list *.*: 2 names: EMPTY.DAT README.TXT\n"
            "fetch C:\\README.TXT: 5000 bytes\n"
            "fetch EMPTY.DAT: 0 bytes\n"
            "fetch NOPE.TXT: absent\n"
            "fetch LONGNAME99.TXT: refused\n"
            "store NEW.BIN: 3000 bytes\n"
            "store NEW.BIN: exists, not overwritten\n"
            "store new.bin: exists, not overwritten\n"
            "store BAD NAME.BIN: refused\n"
            "store \\NONE\\X.BIN: 3000 bytes received, not stored (cannot create ") +
                drive_ + "/NONE/X.BIN: No such file or directory)\n"
                "list \\NONE\\*.*: path not found\n"
                "list *.BIN: 1 name: NEW.BIN\n");

  EXPECT_EQ(read_file(local_ + "/got.txt"), readme);
  EXPECT_EQ(mtime_of(local_ + "/got.txt"), readme_time);
  EXPECT_EQ(read_file(local_ + "/EMPTY.DAT"), "");
  EXPECT_EQ(mtime_of(local_ + "/nope.txt"), -1);
  EXPECT_EQ(read_file(drive_ + "/NEW.BIN"), first);
  EXPECT_EQ(mtime_of(drive_ + "/NEW.BIN"), first_time);
  // No file half received is left anywhere.
  EXPECT_EQ(entries_of(drive_), (std::vector<std::string>{"EMPTY.DAT", "NEW.BIN", "README.TXT"}));
  EXPECT_EQ(entries_of(local_), (std::vector<std::string>{"EMPTY.DAT", "first.bin", "got.txt",
                                                          "request.err", "request.out",
                                                          "second.bin"}));
}

TEST_F(SimPair, AnOverwriteAnsweredYesReplacesTheFileWithItsDate) {
  write_file(drive_ + "/OLD.TXT", "old contents");
  const std::string fresh = pattern_bytes(2500, 4);
  write_file(local_ + "/fresh", fresh);
  const std::time_t fresh_time = local_time(2020, 6, 7, 8, 9, 10);
  set_mtime(local_ + "/fresh", fresh_time);
  // A handheld that starts late is waited for.
  auto server = serve({"--once", "--start-delay", "1"});
  auto requester = request({"store fresh as OLD.TXT yes"});
  EXPECT_EQ(requester->wait(), 0) << requester->err();
  EXPECT_EQ(server->wait(), 0) << server->err();
  EXPECT_EQ(requester->out(), "store fresh as OLD.TXT: exists, overwritten, 2500 bytes\n");
  EXPECT_EQ(server->out(), "store OLD.TXT: exists, overwritten, 2500 bytes\n");
  EXPECT_EQ(read_file(drive_ + "/OLD.TXT"), fresh);
  EXPECT_EQ(mtime_of(drive_ + "/OLD.TXT"), fresh_time);
}

TEST_F(SimPair, AFullDiskRefusesTheStoreAndKeepsNothing) {
  write_file(local_ + "/file", pattern_bytes(4000, 8));
  auto server = serve({"--once", "--refuse-store"});
  auto requester = request({"store file as FILE.DAT"});
  EXPECT_EQ(requester->wait(), 0) << requester->err();
  EXPECT_EQ(server->wait(), 0) << server->err();
  EXPECT_EQ(requester->out(), "store file as FILE.DAT: 4000 bytes sent, not stored (0x10)\n");
  EXPECT_EQ(server->out(), "store FILE.DAT: 4000 bytes received, not stored (refused, as asked)\n");
  EXPECT_TRUE(entries_of(drive_).empty());
}

// Every block the serving simulator exchanged, as "send 3" or "receive 256".
std::vector<std::string> blocks_told(const std::string& err) {
  std::vector<std::string> blocks;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    const auto at = line.find(" sent, ");
    const auto from = line.find(" received, ");
    if (at != std::string::npos) blocks.push_back("send " + std::to_string(std::stoul(line.substr(at + 7))));
    if (from != std::string::npos) blocks.push_back("receive " + std::to_string(std::stoul(line.substr(from + 11))));
  }
  return blocks;
}

TEST_F(SimPair, AScriptOnStandardInputWithRequestsNotServed) {
  write_file(drive_ + "/A.TXT", "a");
  write_file(root_ + "/script", "# a listing, then two requests a server ignores\n\n"
                                "list *.*\ncode 0x07 bs=512\nquit\n");
  auto server = serve({"--requests", "3"});
  SimProcess requester({"request", "--pc-end", "--cable", cable_}, local_, "request",
                       root_ + "/script");
  EXPECT_EQ(requester.wait(), 0) << requester.err();
  EXPECT_EQ(server->wait(), 0) << server->err();
  EXPECT_EQ(requester.out(), "list *.*: 1 name: A.TXT\ncode 0x07: sent\nquit: sent\n");
  EXPECT_EQ(server->out(),
            "list *.*: 1 name: A.TXT\nrequest code 0x07: ignored\nrequest code 0x04: ignored\n");
}

TEST_F(SimPair, DataBlocksTakeTheSmallerBlockSizeAndAreExactlySized) {
  const std::string data = pattern_bytes(700, 5);
  write_file(local_ + "/seven", data);
  write_file(drive_ + "/ROUND.DAT", pattern_bytes(1024, 6));
  auto server = serve({"--requests", "4", "--block-size", "256", "--verbose"});
  auto requester = request({"store seven as SEVEN.DAT", "fetch SEVEN.DAT to back bs=100",
                            "fetch ROUND.DAT", "list *.* bs=16"});
  EXPECT_EQ(requester->wait(), 0) << requester->err();
  EXPECT_EQ(server->wait(), 0) << server->err();
  EXPECT_EQ(read_file(local_ + "/back"), data);
  EXPECT_EQ(read_file(local_ + "/ROUND.DAT"), read_file(drive_ + "/ROUND.DAT"));
  EXPECT_EQ(blocks_told(server->err()),
            (std::vector<std::string>{
                // store at the handheld's 256: the request, the reply, 256 + 256 + 188, the status
                "receive 90", "send 3", "receive 256", "receive 256", "receive 188", "send 3",
                // fetch at the requester's 100
                "receive 82", "send 11", "send 100", "send 100", "send 100", "send 100",
                "send 100", "send 100", "send 100", "receive 3",
                // a multiple of the block size: no empty block after it
                "receive 82", "send 11", "send 256", "send 256", "send 256", "send 256",
                "receive 3",
                // the list stops at the last name that fits the requester's block
                "receive 82", "send 12"}));
  EXPECT_NE(requester->out().find("list *.*: 1 name: ROUND.DAT\n"), std::string::npos)
      << requester->out();
}

struct FaultCase {
  const char* fault;
};

class SimPairFault : public SimPair, public testing::WithParamInterface<FaultCase> {};

// Blocks of a fetch, as the server counts them: 1 the request, 2 the file
// reply, 3 and on the data, then the final status.
TEST_P(SimPairFault, AFetchRecoversFromTheFaultWithTheSameBytes) {
  const std::string data = pattern_bytes(3000, 7);
  write_file(drive_ + "/DATA.BIN", data);
  auto server = serve({"--once", "--block-size", "1024", "--fault", GetParam().fault});
  auto requester = request({"fetch DATA.BIN"});
  EXPECT_EQ(requester->wait(), 0) << requester->err();
  EXPECT_EQ(server->wait(), 0) << server->err();
  EXPECT_EQ(requester->out(), "fetch DATA.BIN: 3000 bytes\n");
  EXPECT_EQ(read_file(local_ + "/DATA.BIN"), data);
  EXPECT_NE(server->err().find("fired"), std::string::npos) << server->err();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SimPairFault,
    testing::Values(FaultCase{"corrupt-byte,block=1,dir=receive,phase=length"},
                    FaultCase{"bad-sync,block=2"},
                    FaultCase{"wrong-byte,block=3,phase=data,byte=700"},
                    FaultCase{"corrupt-byte,block=4,phase=checksum"},
                    FaultCase{"stall,block=5,phase=data,byte=10,ticks=20"},
                    FaultCase{"stall,block=6,phase=ack,ticks=20"}),
    [](const testing::TestParamInfo<FaultCase>& param_info) {
      std::string name;
      for (const char* c = param_info.param.fault; *c != 0; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name;
    });

TEST_F(SimPair, ABlockAnnouncedTooLongFailsTheRequestAndBothSay) {
  write_file(drive_ + "/DATA.BIN", "data");
  auto server = serve({"--once", "--give-up", "2", "--fault", "too-long,block=2"});
  auto requester = request({"fetch DATA.BIN"});
  EXPECT_EQ(requester->wait(), 1);
  EXPECT_EQ(server->wait(), 1);
  EXPECT_EQ(requester->out().rfind("fetch DATA.BIN: failed: ", 0), 0u) << requester->out();
  EXPECT_EQ(server->out().rfind("fetch DATA.BIN: failed: ", 0), 0u) << server->out();
  EXPECT_EQ(mtime_of(local_ + "/DATA.BIN"), -1);
}

TEST_F(SimPair, ServeEndsOnSigtermWithTheLinesIdleAndNothingRemoved) {
  write_file(drive_ + "/KEEP.TXT", "keep");
  auto server = serve({});
  for (int i = 0; i < 2000 && mtime_of(cable_) == -1; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_NE(mtime_of(cable_), -1);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // it is waiting for a request
  server->signal(SIGTERM);
  EXPECT_EQ(server->wait(), 0);
  EXPECT_EQ(read_file(cable_), std::string("\x02\x20", 2));
  EXPECT_EQ(read_file(drive_ + "/KEEP.TXT"), "keep");
}

TEST_F(SimPair, UsageAndScriptErrorsAreTold) {
  SimProcess no_cable({"serve", drive_}, root_, "no-cable");
  EXPECT_EQ(no_cable.wait(), 2);
  EXPECT_NE(no_cable.err().find("no cable given"), std::string::npos);
  SimProcess no_folder({"serve", root_ + "/none", "--cable", cable_}, root_, "no-folder");
  EXPECT_EQ(no_folder.wait(), 2);
  SimProcess bad_fault({"serve", drive_, "--cable", cable_, "--fault", "melt"}, root_, "bad-fault");
  EXPECT_EQ(bad_fault.wait(), 2);
  // A line that is no request is told and makes the run fail; nothing is sent for it.
  auto requester = request({"fetch", "code 2", "frobnicate X"});
  EXPECT_EQ(requester->wait(), 1);
  EXPECT_EQ(requester->out(), "");
  EXPECT_NE(requester->err().find("request 3: unknown request frobnicate"), std::string::npos)
      << requester->err();
  SimProcess help({"--help"}, root_, "help");
  EXPECT_EQ(help.wait(), 0);
  for (const char* word : {"serve DIR", "request", "fetch NAME", "store FILE", "list PATTERN",
                           "code N", "quit", "--block-size", "--refuse-store", "--fault",
                           "--start-delay", "--turnaround", "--give-up", "--requests"}) {
    EXPECT_NE(help.out().find(word), std::string::npos) << word;
  }
}

}  // namespace
