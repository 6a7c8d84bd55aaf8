// link_receive against a peer that plays the input as the bytes it sends,
// edge by edge on the fake port. Input: the receive capacity (16 bits), then
// where the peer stops: the index of the byte it takes part in (0 is the
// PC's 0x5A, 1 on the bytes it sends, then the acknowledgement it receives;
// 16 bits) and after how many of that byte's edges (0 to 7; with bit 7 set
// the peer never stops); then the bytes the peer sends.
//
// The result must be the one that the frame rules give for those bytes, a
// received block must be exactly its data, acknowledged with its checksum,
// the buffer is never written beyond the capacity (it is exactly that big),
// the PC's data line stays low while it follows, and its clock ends high.
// A peer that follows the 0x5A and then sends nothing, or 0x5A alone, is
// found waiting to receive.
#include <memory>
#include <optional>

#include "platform/port/current_port.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/lines_at_rest.h"
#include "transfer/link/line.h"
#include "transfer/link/link_call.h"

namespace {

using fuzz::Bytes;
using fuzz::check;

class StreamPeer : public test_support::PeerBytes {
 public:
  StreamPeer(Bytes stream, std::optional<std::size_t> stop_at, int stop_edges)
      : stream_(std::move(stream)), stop_at_(stop_at), stop_edges_(stop_edges) {}

  std::optional<std::uint8_t> byte_to_send() override {
    if (stopped_ || sent_ == stream_.size()) return std::nullopt;
    return stream_[sent_];
  }
  void byte_sent() override {
    ++sent_;
    ++index_;
  }
  void byte_received(std::uint8_t value) override {
    received.push_back(value);
    ++index_;
  }
  void byte_abandoned() override { stopped_ = true; }
  // Once stopped, it follows nothing more.
  int edges_of_byte() override {
    if (stopped_) return 0;
    return stop_at_ && *stop_at_ == index_ ? stop_edges_ : 8;
  }

  std::size_t sent() const { return sent_; }
  Bytes received;

 private:
  Bytes stream_;
  std::optional<std::size_t> stop_at_;
  int stop_edges_;
  std::size_t sent_ = 0;
  std::size_t index_ = 0;
  bool stopped_ = false;
};

struct Expected {
  int result;
  std::size_t length = 0;  // LINK_OK: the block's data length
};

// What the frame rules say link_receive ends with.
Expected expected_result(const Bytes& stream, std::size_t capacity, std::optional<std::size_t> stop_at,
                         int stop_edges) {
  if (stop_at && *stop_at == 0) return {qx::LINK_NO_SYNC};  // the PC's 0x5A is not followed
  // Whether the peer makes no edge of its byte at this index.
  const auto silent_at = [&](std::size_t index) {
    return stream.size() < index || (stop_at && (*stop_at < index || (*stop_at == index && stop_edges == 0)));
  };
  // A peer that sends no answer, or 0x5A and nothing behind it, waits to receive.
  if (silent_at(1)) return {qx::LINK_PEER_RECEIVING};
  // A 0x5A that the peer stopped in the middle of is a sync byte cut off.
  const bool first_whole = !(stop_at && *stop_at == 1);
  if (stream[0] == qx::SYNC_READY && first_whole && silent_at(2)) return {qx::LINK_PEER_RECEIVING};
  // The bytes the peer sends whole.
  const std::size_t whole = stop_at ? std::min(stream.size(), *stop_at - 1) : stream.size();
  if (whole == 0 || stream[0] != qx::SYNC_REPLY) return {qx::LINK_NO_SYNC};
  if (whole < 3) return {qx::LINK_TIMEOUT};
  const std::size_t length = stream[1] | static_cast<std::size_t>(stream[2]) << 8;
  if (capacity < length) return {qx::LINK_TOO_LONG};
  if (whole < length + 4) return {qx::LINK_TIMEOUT};
  std::uint8_t sum = 0;
  for (std::size_t i = 1; i < length + 4; ++i) sum = static_cast<std::uint8_t>(sum + stream[i]);
  if (sum != 0) return {qx::LINK_BAD_BLOCK};
  if (stop_at && *stop_at == length + 5) return {qx::LINK_TIMEOUT};  // the acknowledgement is cut off
  return {qx::LINK_OK, length};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  const std::size_t capacity = data[0] | static_cast<std::size_t>(data[1]) << 8;
  std::optional<std::size_t> stop_at;
  if ((data[4] & 0x80) == 0) stop_at = data[2] | static_cast<std::size_t>(data[3]) << 8;
  const int stop_edges = data[4] & 7;
  const Bytes stream(data + 5, data + size);

  fuzz::FakeClock clock;
  StreamPeer peer(stream, stop_at, stop_edges);
  test_support::FakeLine line(clock, peer);
  dos::set_clock(&clock);
  port::set_port(&line);
  test_support::lines_at_rest();

  const auto buffer = std::make_unique<std::uint8_t[]>(capacity);
  std::size_t received = 0;
  const int result = qx::link_receive(buffer.get(), capacity, &received);

  const Expected expected = expected_result(stream, capacity, stop_at, stop_edges);
  check(result == expected.result, "a result other than the frame rules give");
  check(!peer.received.empty() || stop_at == std::size_t{0}, "a receive that did not open with a byte");
  if (!peer.received.empty()) check(peer.received[0] == qx::SYNC_READY, "a receive that did not open with 0x5A");
  if (result == qx::LINK_OK) {
    check(received == expected.length, "a block length other than announced");
    check(std::equal(buffer.get(), buffer.get() + received, stream.begin() + 3), "data other than sent");
    check(peer.received.size() == 2 && peer.received[1] == stream[received + 3],
          "an acknowledgement other than the checksum received");
  }
  if (result == qx::LINK_TOO_LONG) check(peer.sent() == 3, "data bytes read after a length too long");
  check((line.pc_lines() & 0x02) != 0, "the PC's clock not left high");
  check(!line.pc_data_high_while_receiving(), "the PC's data line high while it followed the peer");

  port::set_port(nullptr);
  dos::set_clock(nullptr);
  return 0;
}
