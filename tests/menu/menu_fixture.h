#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "menu/menu_state.h"
#include "menu/qx_program.h"
#include "platform/kit/input.h"
#include "platform/kit/input_in_force.h"
#include "platform/kit/pick.h"
#include "platform/kit/screen.h"
#include "platform/kit/window.h"
#include "tests/support/expected_output.h"
#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"

// QXMENU's flow driven on the screen model: keys for its dialogues, and a
// stand-in for QX that logs its arguments.
namespace menu_test {

using kit::KeyKind;

inline std::string row_text(const kit::Screen& screen, int row) { return std::string(screen.row_text(row)); }
inline std::string cells(const kit::Screen& screen, int row, int from, int to) {
  return row_text(screen, row).substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - from + 1));
}

// One step of the script: a key for a dialogue of QXMENU, given when the
// dialogue waits for a key (never to a child that polls for keys while it
// runs).
struct Step {
  kit::InputEvent event;
  std::function<void()> before;  // done just before the key is given
};
inline Step key(KeyKind kind) { return Step{kit::InputEvent{kind}, {}}; }
inline Step letter(char c) { return Step{kit::InputEvent{KeyKind::Char, static_cast<unsigned char>(c)}, {}}; }
inline Step key_after(KeyKind kind, std::function<void()> before) {
  return Step{kit::InputEvent{kind}, std::move(before)};
}
inline std::vector<Step> typed(std::string_view text) {
  std::vector<Step> steps;
  for (const char c : text) steps.push_back(letter(c));
  return steps;
}
inline std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class MenuInput : public kit::Input {
 public:
  explicit MenuInput(std::vector<Step> steps) : steps_(std::move(steps)) {}
  bool next(kit::InputEvent& event, int timeout_ms) override {
    const bool waits = timeout_ms < 0;
    if (waits) waits_seen.push_back(kit::screen());
    else polls_seen.push_back(kit::screen());
    if (!waits) return false;
    if (next_ < steps_.size()) {
      const Step& step = steps_[next_++];
      if (step.before) step.before();
      event = step.event;
      return true;
    }
    event = kit::InputEvent{KeyKind::Esc};  // the script has ended: leave everything
    ++waits_after_end;
    return true;
  }
  bool used_up() const { return next_ == steps_.size(); }
  // The screen before each key a dialogue asked for, and at each poll while
  // a child ran.
  std::vector<kit::Screen> waits_seen;
  std::vector<kit::Screen> polls_seen;
  int waits_after_end = 0;

 private:
  std::vector<Step> steps_;
  std::size_t next_ = 0;
};

using test_support::read_file;

// A scratch directory as the current directory, with a stand-in for QX in
// it: every run appends its arguments, each in brackets, as one line of
// qx.log; /L writes the file listing.txt, /T and /R a line of the output.
class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::screen() = kit::Screen{};
    kit::pick_settings() = kit::PickSettings{};
    kit::pick_settings().mouse = kit::pick_settings().scroll_bar = true;
    scratch_.dir("bin");
    scratch_.dir("pc");
    scratch_.file("bin/qx",
                  "#!/bin/sh\n"
                  "for a in \"$@\"; do printf '[%s]' \"$a\"; done >> " + scratch_ / "qx.log" + "\n"
                  "echo >> " + scratch_ / "qx.log" + "\n"
                  "case \"$1\" in\n"
                  "  /T) printf 'Transmitting %s... successful\\r\\n' \"$2\" ;;\n"
                  "  /R) printf 'Receiving %s... successful\\r\\n' \"$2\" ;;\n"
                  "  *) cat " + scratch_ / "listing.txt" + " ;;\n"
                  "esac\n",
                  0755);
    scratch_.file("listing.txt", "");
    qxmenu::use_qx_program(scratch_ / "bin/qx");
    in_pc_ = std::make_unique<test_support::InDirectory>(scratch_ / "pc");
  }
  void TearDown() override {
    kit::set_input(nullptr);
    while (kit::Window* window = kit::erase_top_window()) kit::release_window(window);
    qxmenu::use_qx_program("");
    in_pc_.reset();
  }
  MenuInput& script(std::vector<Step> steps) {
    input_ = std::make_unique<MenuInput>(std::move(steps));
    kit::set_input(input_.get());
    return *input_;
  }
  std::string qx_log() const { return read_file(scratch_ / "qx.log"); }
  std::string pc(std::string_view name) const { return scratch_ / ("pc/" + std::string(name)); }
  void pc_file(std::string_view name, std::string_view content = "x") const {
    scratch_.file("pc/" + std::string(name), content);
  }
  void listing(std::string_view content) const { scratch_.file("listing.txt", content); }

  test_support::ScratchDir scratch_;
  std::unique_ptr<test_support::InDirectory> in_pc_;
  std::unique_ptr<MenuInput> input_;
};

// What QX /L writes: the waiting text, the status line cleared, the names
// and the last line.
inline std::string listing_of(const std::vector<std::string>& names, const std::string& last_line) {
  std::string text = test_support::waiting() + test_support::cleared();
  for (const std::string& name : names) text += name + "\r\n";
  return text + last_line + "\r\n";
}

}  // namespace menu_test
