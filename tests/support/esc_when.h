#pragma once
#include <functional>
#include <utility>

#include "platform/dos/keyboard.h"

// Standard input's stand-in that has one Esc waiting once a condition holds,
// and no key before: the bound on an exchange that would otherwise go on
// retrying for ever.
namespace test_support {

class EscWhen : public dos::Keyboard {
 public:
  explicit EscWhen(std::function<bool()> due) : due_(std::move(due)) {}
  dos::Key read_key() override;
  bool key_waiting() override;
  void read_line(char* buffer, int max_chars) override;

  bool pressed() const { return pressed_; }

 private:
  std::function<bool()> due_;
  bool pressed_ = false;
};

}  // namespace test_support
