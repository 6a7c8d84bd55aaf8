#include "platform/dos/control_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every byte alone: below 0x20 and 0x7F become "?", the rest (code page 437
// letters and graphics above 0x7F included) stay.
TEST(ControlBytes, ExactlyTheBytesBelow0x20And0x7FAreMasked) {
  for (int code = 0; code < 256; ++code) {
    const std::string byte(1, static_cast<char>(code));
    const bool control = code < 0x20 || code == 0x7F;
    EXPECT_EQ(dos::is_control_byte(static_cast<unsigned char>(code)), control) << "code " << code;
    EXPECT_EQ(dos::control_bytes_masked(byte), control ? "?" : byte) << "code " << code;
  }
}

TEST(ControlBytes, AnEscapeSequenceLosesItsControlsAndKeepsItsLength) {
  const std::string text("A\x1B]0;T\x07\x1B[2J\r\nB\x7F\x82\0C", 18);
  EXPECT_EQ(dos::control_bytes_masked(text), std::string("A?]0;T??[2J??B?\x82?C"));
}

}  // namespace
