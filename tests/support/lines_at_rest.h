#pragma once

// The link's lines as a fresh program finds them: at rest, with no
// turnaround owed for a byte an earlier test's link received. The fake clock
// in force moves on by one turnaround.
namespace test_support {

void lines_at_rest();

}  // namespace test_support
