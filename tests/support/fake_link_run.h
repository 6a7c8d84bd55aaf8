#pragma once
#include <string>
#include <vector>

#include "platform/dos/keyboard.h"
#include "tests/support/block_handheld.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_line.h"

namespace test_support {

// Standard input's stand-in: no key while the handheld talks; one Esc once
// it has finished (so that every run ends); an overwrite question, which
// reads a key without asking whether one waits, gets the answer letter.
class EscWhenDoneKeyboard : public dos::Keyboard {
 public:
  EscWhenDoneKeyboard(const BlockHandheld& handheld, char answer) : handheld_(handheld), answer_(answer) {}
  dos::Key read_key() override;
  bool key_waiting() override;
  void read_line(char* buffer, int max_chars) override;

 private:
  const BlockHandheld& handheld_;
  char answer_;
  bool esc_due_ = false;
  bool esc_given_ = false;
};

// A run of QX on the fake line: the clock, the line and the keyboard in
// force for its lifetime, the console's output collected, and the link's
// state as a command leaves it at its start.
class LinkRun {
 public:
  LinkRun(std::vector<Bytes> blocks, char answer);
  ~LinkRun();
  LinkRun(const LinkRun&) = delete;
  LinkRun& operator=(const LinkRun&) = delete;

  BlockHandheld handheld;
  FakeClock clock;
  std::string output;

 private:
  FakeLine line_{clock, handheld};
  EscWhenDoneKeyboard keyboard_;
};

}  // namespace test_support
