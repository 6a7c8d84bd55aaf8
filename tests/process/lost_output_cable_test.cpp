// Output that cannot be written is lost, as on DOS: when the reader of QX's
// output goes away (qx /r '*.BIN' | head -c 150), the batch still fetches
// every file whole and ends with its own exit code, not by SIGPIPE.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include "tests/support/child_start.h"
#include "tests/support/patience.h"
#include "tests/transfer/protocol/transfer_session.h"

namespace {

using test_support::Child;
using test_support::ChildSetup;
using qxtest::TransferSession;

constexpr std::size_t HEAD_BYTES = 150;

// Reads count bytes from fd, as head -c does, then closes it.
std::string head(int fd, std::size_t count) {
  std::string got;
  char chunk[64];
  pollfd readable{fd, POLLIN, 0};
  while (got.size() < count && poll(&readable, 1, 120'000) > 0) {
    const ssize_t n = read(fd, chunk, std::min(sizeof chunk, count - got.size()));
    if (n <= 0) break;
    got.append(chunk, static_cast<std::size_t>(n));
  }
  close(fd);
  return got;
}

TEST(LostOutput, ABatchWhoseOutputReaderHasGoneFetchesEveryFileAndEndsWithItsExitCode) {
  TransferSession session;
  const std::vector<std::string> names = {"A.BIN", "B.BIN", "C.BIN", "D.BIN"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    test_support::write_file(session.handheld(names[i]), test_support::filler(40'000, static_cast<unsigned>(i + 1)));
  }
  const auto simulator = session.start_simulator();
  int output[2];
  ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
  const int no_input = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ChildSetup setup{{session.qx, "/r", "*.BIN"}, session.pc_dir, {"QX_PORT=cable:" + session.cable}};
  setup.descriptors = {no_input, output[1], output[1]};
  Child qx(setup);
  close(output[1]);
  close(no_input);

  EXPECT_EQ(head(output[0], HEAD_BYTES).size(), HEAD_BYTES);
  EXPECT_EQ(qx.wait_exit(test_support::PATIENCE), 0) << "the batch's own exit code: every file fetched";
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string fetched = test_support::read_file(session.pc(names[i]));
    EXPECT_TRUE(fetched == test_support::read_file(session.handheld(names[i])))
        << names[i] << ": " << fetched.size() << " bytes, not the whole file";
  }
}

}  // namespace
