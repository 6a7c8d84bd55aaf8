#pragma once
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

// Runs a program as a child with its standard streams on pipes and no
// controlling terminal, for the tests and benchmarks that drive QX and the
// simulated Corvantix. Every wait is bounded; a child still running when its
// Process ends is killed.
namespace test_support {

using std::chrono::seconds;

struct ProcessOptions {
  std::vector<std::string> argv;
  std::string directory;                                     // empty: the current one
  std::vector<std::pair<std::string, std::string>> environment;  // added or replaced
  long file_size_limit = -1;  // bytes a file may grow to (RLIMIT_FSIZE), -1: none
};

class Process {
 public:
  explicit Process(const ProcessOptions& options);
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process();

  void write_input(std::string_view bytes);
  void close_input();

  // Whether standard output came to hold text (from byte from on) in time.
  bool wait_for_output(std::string_view text, seconds timeout, std::size_t from = 0);
  std::string output();
  std::string errors();

  // Whether the child ended in time; then exit_code() holds its code, or 128
  // plus the signal that ended it.
  bool wait(seconds timeout);
  void signal(int number);
  // Ends the child: SIGTERM, then SIGKILL when it does not go in time.
  void stop();
  int exit_code() const { return exit_code_; }
  pid_t pid() const { return pid_; }
  long peak_rss_kib() const { return peak_rss_kib_; }

 private:
  void read_streams();

  pid_t pid_ = -1;
  int input_ = -1;
  int out_ = -1;
  int err_ = -1;
  bool ended_ = false;
  int exit_code_ = -1;
  long peak_rss_kib_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string out_text_;
  std::string err_text_;
  bool streams_closed_ = false;
  std::thread reader_;
};

// Copies QX.COM from bin into folder and switches that copy to English with
// /e, run there; returns the copy's path.
std::string english_qx(const std::string& bin, const std::string& folder);


}  // namespace test_support
