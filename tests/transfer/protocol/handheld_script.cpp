// A scripted handheld for the tests: it plays the handheld's end of a cable
// (QX_PORT=cable-peer:PATH) block by block, so that QX can be given answers
// that no well-behaved handheld sends. Each argument is one step:
//   recv        receive one block and print "recv LENGTH HEX"
//   send=HEX    send the bytes as one block and print "sent LENGTH"
// It prints "done" at the end, or "failed OUTCOME" when an exchange fails.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "transfer/link/exchange.h"
#include "transfer/link/link_call.h"

namespace {

std::vector<std::uint8_t> from_hex(std::string_view hex) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return bytes;
}

void run_step(std::string_view step) {
  static std::uint8_t block[65535];
  if (step == "recv") {
    const std::size_t length = qx::receive_block(block, sizeof block);
    std::printf("recv %zu ", length);
    for (std::size_t i = 0; i < length; ++i) std::printf("%02X", block[i]);
    std::printf("\n");
  } else if (step.substr(0, 5) == "send=") {
    const std::vector<std::uint8_t> bytes = from_hex(step.substr(5));
    qx::send_block(bytes.data(), bytes.size());
    std::printf("sent %zu\n", bytes.size());
  } else {
    std::printf("unknown step %.*s\n", static_cast<int>(step.size()), step.data());
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  qx::link_open();
  const int outcome = qx::set_fail_point([&] {
    for (int i = 1; i < argc; ++i) run_step(argv[i]);
  });
  std::printf(outcome == 0 ? "done\n" : "failed %d\n", outcome);
  return outcome == 0 ? 0 : 1;
}
