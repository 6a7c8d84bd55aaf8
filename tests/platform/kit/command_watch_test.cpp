// Running a command with its output in a file while the parent watches it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/kit/child.h"
#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"
#include "tests/platform/kit/kit_fixture.h"

namespace {

using kit::KeyKind;

// Answers each poll of the running child by asking act, which may give a key.
class OnPoll : public kit::Input {
 public:
  explicit OnPoll(std::function<bool(kit::InputEvent&)> act) : act_(std::move(act)) {}
  bool next(kit::InputEvent& event, int timeout_ms) override {
    if (timeout_ms < 0) {
      event = kit::InputEvent{KeyKind::Esc};
      return true;
    }
    return act_(event);
  }

 private:
  std::function<bool(kit::InputEvent&)> act_;
};

class CommandWatchTest : public kit_test::KitTest {
 protected:
  struct Seen {
    std::string output;
    std::string errors;
    std::vector<KeyKind> keys;
  };
  kit::CommandWatch watch() {
    return kit::CommandWatch{[this](std::string_view bytes) { seen_.output += bytes; },
                             [this](std::string_view bytes) { seen_.errors += bytes; },
                             [this](const kit::InputEvent& key) { seen_.keys.push_back(key.kind); }};
  }
  int run(const std::string& script) {
    return kit::run_command({"/bin/sh", "-c", script}, scratch_ / "out", watch());
  }
  test_support::ScratchDir scratch_;
  Seen seen_;
};

TEST_F(CommandWatchTest, OutputAndErrorsAreHandedOnWhileTheChildRunsAndItsKeysReachIt) {
  // The child waits for a key; it is given only once its first output has
  // been handed on, so that output came while it ran.
  bool given = false;
  OnPoll input([&](kit::InputEvent& event) {
    if (given || seen_.output != "first" || seen_.errors != "oops\n") return false;
    given = true;
    event = kit::InputEvent{KeyKind::Enter};
    return true;
  });
  kit::set_input(&input);
  EXPECT_EQ(run("printf first; echo oops >&2; dd bs=1 count=1 2>/dev/null | od -An -c | tr -d ' \\n'; "
                "printf second; exit 3"),
            3);
  EXPECT_TRUE(given);
  EXPECT_EQ(seen_.output, "first\\rsecond");  // Enter reaches it as a carriage return
  EXPECT_EQ(seen_.errors, "oops\n");
  EXPECT_EQ(seen_.keys, std::vector<KeyKind>{KeyKind::Enter});
  EXPECT_EQ(test_support::read_file(scratch_ / "out"), seen_.output);
}

TEST_F(CommandWatchTest, KeysForAChildThatReadsNoneAreLostWithoutEndingTheParent) {
  const std::string fifo = scratch_ / "go";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  int polls_after_key = 0;
  OnPoll input([&](kit::InputEvent& event) {
    if (seen_.output != "ready") return false;
    if (polls_after_key++ == 0) {
      event = kit::InputEvent{KeyKind::Char, 'k'};  // its standard input is closed
      return true;
    }
    if (polls_after_key == 2) ::close(::open(fifo.c_str(), O_WRONLY));  // lets the child end
    return false;
  });
  kit::set_input(&input);
  EXPECT_EQ(run("exec 0<&-; printf ready; cat " + fifo + " >/dev/null"), 0);
  EXPECT_EQ(seen_.keys, std::vector<KeyKind>{KeyKind::Char});
}

}  // namespace
