#pragma once
#include <functional>
#include <string>

#include "platform/dos/keyboard.h"

// Standard input's stand-in for a run of QX in the test's process: the
// answers to QX's questions in order, then the end of input, which reads as
// Esc (or, with repeat, the last answer again for every further question).
// Between blocks no key waits until esc_when() holds; then one Esc does, the
// user giving up (or the bound on an exchange that would retry for ever).
namespace test_support {

class TestKeys : public dos::Keyboard {
 public:
  explicit TestKeys(std::string answers = "", std::function<bool()> esc_when = {}, bool repeat = false)
      : answers_(std::move(answers)), esc_when_(std::move(esc_when)), repeat_(repeat) {}
  dos::Key read_key() override;
  bool key_waiting() override;
  void read_line(char* buffer, int max_chars) override;

  bool esc_given() const { return esc_given_; }

 private:
  std::string answers_;
  std::size_t next_ = 0;
  std::function<bool()> esc_when_;
  bool repeat_;
  bool esc_due_ = false;
  bool esc_given_ = false;
};

}  // namespace test_support
