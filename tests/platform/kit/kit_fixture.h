#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kit/input.h"
#include "platform/kit/input_in_force.h"
#include "platform/kit/pick.h"
#include "platform/kit/screen.h"
#include "platform/kit/window.h"

// A blank screen model and an empty window stack for every test, and events
// written the short way.
namespace kit_test {

inline kit::InputEvent key(kit::KeyKind kind) { return kit::InputEvent{kind}; }
inline kit::InputEvent ch(unsigned char c) { return kit::InputEvent{kit::KeyKind::Char, c}; }
inline kit::InputEvent ctrl(char letter) {
  return kit::InputEvent{kit::KeyKind::Char, static_cast<unsigned char>(letter - 'A' + 1)};
}
inline kit::InputEvent left_click(int column, int row) {
  return kit::InputEvent{kit::KeyKind::MouseLeft, 0, column, row};
}
inline kit::InputEvent right_click(int column, int row) {
  return kit::InputEvent{kit::KeyKind::MouseRight, 0, column, row};
}
inline std::vector<kit::InputEvent> typed(const std::string& text) {
  std::vector<kit::InputEvent> events;
  for (char c : text) events.push_back(ch(static_cast<unsigned char>(c)));
  return events;
}

// Cells of one row from column `from` to `to`, as text.
inline std::string cells(int row, int from, int to) {
  return std::string(kit::screen().row_text(row).substr(static_cast<std::size_t>(from - 1),
                                                        static_cast<std::size_t>(to - from + 1)));
}

// Plays back events like ScriptedInput and keeps a copy of the screen as it
// was each time a key was asked for (what the user saw before pressing it).
class RecordingInput : public kit::Input {
 public:
  explicit RecordingInput(std::vector<kit::InputEvent> events) : events_(std::move(events)) {}
  bool next(kit::InputEvent& event, int timeout_ms) override {
    seen.push_back(kit::screen());
    if (next_ >= events_.size()) {
      ++calls_after_end;
      if (timeout_ms >= 0) return false;
      event = kit::InputEvent{kit::KeyKind::Esc};
      return true;
    }
    event = events_[next_++];
    return true;
  }
  std::vector<kit::Screen> seen;
  int calls_after_end = 0;

 private:
  std::vector<kit::InputEvent> events_;
  std::size_t next_ = 0;
};

class KitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::screen() = kit::Screen{};
    kit::pick_settings() = kit::PickSettings{};
  }
  void TearDown() override {
    kit::set_input(nullptr);
    while (kit::Window* window = kit::erase_top_window()) kit::release_window(window);
  }
  // Fills the screen with a pattern that differs in every cell, so that a
  // restore in the wrong place shows.
  static void fill_pattern() {
    for (int row = 1; row <= kit::SCREEN_ROWS; ++row) {
      for (int column = 1; column <= kit::SCREEN_COLUMNS; ++column) {
        kit::screen().put(column, row, static_cast<unsigned char>('A' + (column + row) % 26),
                          static_cast<unsigned char>((column * 7 + row) & 0x7F));
      }
    }
  }
  static bool same_cells(const kit::Screen& a, const kit::Screen& b) {
    for (int row = 1; row <= kit::SCREEN_ROWS; ++row) {
      for (int column = 1; column <= kit::SCREEN_COLUMNS; ++column) {
        const kit::Cell& x = a.cells[row - 1][column - 1];
        const kit::Cell& y = b.cells[row - 1][column - 1];
        if (x.ch != y.ch || x.attribute != y.attribute) {
          ADD_FAILURE() << "cells differ at column " << column << ", row " << row;
          return false;
        }
      }
    }
    return true;
  }
};

}  // namespace kit_test
