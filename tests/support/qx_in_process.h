#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/dos/keyboard.h"
#include "platform/port/port.h"
#include "tests/support/fake_clock.h"

// QX's command line run inside the test's process, as the program would
// run it from a fresh start, on a port and keys the test gives and the fake
// clock: its output collected as bytes, its end (however it ends) its exit
// code.
namespace test_support {

// The keys of a run: the answers to QX's questions in order, then the end
// of input, which reads as Esc; between blocks no key waits until
// esc_when() holds, then one Esc does (the user giving up).
class TestKeys : public dos::Keyboard {
 public:
  explicit TestKeys(std::string answers = "", std::function<bool()> esc_when = {})
      : answers_(std::move(answers)), esc_when_(std::move(esc_when)) {}
  dos::Key read_key() override;
  bool key_waiting() override;
  void read_line(char* buffer, int max_chars) override;

 private:
  std::string answers_;
  std::size_t next_ = 0;
  std::function<bool()> esc_when_;
  bool esc_due_ = false;
  bool esc_given_ = false;
};

struct QxEnded {
  int exit_code;
  std::string output;
};

// Runs QX with the arguments (as typed after the program name, in UTF-8) in
// the current folder. file_size_limit, when not -1, is the most a file may
// grow to while it runs (a full disk), with SIGXFSZ ignored. output, when
// given, collects the output while it runs, for a test that looks at it (or
// empties it) on the way; the result then holds what is left in it.
QxEnded run_qx(const std::vector<std::string>& arguments, port::Port& port, FakeClock& clock, dos::Keyboard& keys,
               long file_size_limit = -1, std::string* output = nullptr);

}  // namespace test_support
