/*
 * Tests waiting for a key on a shown window: which events end the wait, and how the hint is
 * written into the bottom frame line.
 */
#include "platform/kit/key_wait.h"

#include <gtest/gtest.h>

#include "tests/platform/kit/kit_fixture.h"

namespace {

using kit::KeyKind;
using kit_test::cells;
using kit_test::key;

class KeyWaitTest : public kit_test::KitTest {};

TEST_F(KeyWaitTest, TheKeyIsNamedInTheBottomFrameAndAResizeDoesNotEndTheWait) {
  const kit::WindowStyle style{true, true, false, 0x07, 0x1E, 0x07};
  kit::Window* window = kit::make_window(1, 1, 20, 5, style, "Said");
  ASSERT_TRUE(kit::show_window(window));
  kit_test::RecordingInput input({key(KeyKind::Resize), key(KeyKind::MouseLeft), key(KeyKind::Enter)});
  kit::set_input(&input);
  kit::wait_for_key(window, " Any key ");
  // Two requests were made, for the resize and for the click; the Enter was never fetched.
  EXPECT_EQ(input.seen.size(), 2u) << "the click ended it";
  // The frame has 18 cells between its corners and the hint takes 9, so 9 are left: 4 before it
  // and the odd one more behind.
  EXPECT_EQ(cells(5, 1, 20), "\xD4\xCD\xCD\xCD\xCD Any key \xCD\xCD\xCD\xCD\xCD\xBE");
  EXPECT_EQ(kit::screen().at(7, 5).attribute, 0x1E);
  // A text wider than the frame leaves it as it is.
  kit_test::RecordingInput one({key(KeyKind::Esc)});
  kit::set_input(&one);
  kit::Window* narrow = kit::make_window(30, 1, 35, 3, style, "");
  ASSERT_TRUE(kit::show_window(narrow));
  kit::wait_for_key(narrow, " Any key ");
  EXPECT_EQ(cells(3, 30, 35), "\xD4\xCD\xCD\xCD\xCD\xBE");
}

}  // namespace
