#pragma once
#include <cstdint>
#include <optional>

#include "platform/port/port.h"
#include "tests/support/fake_clock.h"

namespace test_support {

// What the handheld does byte by byte; the line below it does the edges.
class PeerBytes {
 public:
  virtual ~PeerBytes() = default;
  // The PC waits for a byte: the one to send, or none to stay silent.
  virtual std::optional<std::uint8_t> byte_to_send() = 0;
  virtual void byte_sent() = 0;  // the PC followed its eight edges
  virtual void byte_received(std::uint8_t value) = 0;
  // The other side stopped following in the middle of a byte.
  virtual void byte_abandoned() = 0;
  // How many edges of the current byte the handheld makes or follows; fewer
  // than 8 leave it stopped in the middle of that byte.
  virtual int edges_of_byte() { return 8; }
  // Whether its next byte goes on from the last at once (the rest of a
  // frame, an acknowledgement), as a real handheld would lead it without
  // waiting to be asked: a PC that does not read the lines for that long
  // has not followed it.
  virtual bool leads_at_once() { return false; }
};

// The handheld's end of the printer port, as fast as a peer can be: it
// follows every edge of the PC at once, and leads a byte when the PC reads
// the lines waiting for one (never in the same reading in which it has just
// followed the PC's last edge). A byte in progress that the PC stops
// following for 10 ticks is abandoned, with the handheld's clock high again.
class FakeLine : public port::Port {
 public:
  FakeLine(FakeClock& clock, PeerBytes& bytes) : clock_(clock), bytes_(bytes) {}
  void write_data(std::uint8_t value) override;
  std::uint8_t read_status() override;

  std::uint8_t pc_lines() const { return pc_lines_; }
  // Whether the PC ever raised its data line while following the handheld.
  bool pc_data_high_while_receiving() const { return pc_data_high_while_receiving_; }

 private:
  enum class Mode { idle, receiving, sending };
  void advance(bool reading);
  void progress() { last_progress_ = clock_.now(); }
  void become_idle() {
    mode_ = Mode::idle;
    reads_since_idle_ = 0;
    idle_since_ = clock_.now();
  }
  int pc_clock() const { return (pc_lines_ >> 1) & 1; }
  int pc_data() const { return pc_lines_ & 1; }

  FakeClock& clock_;
  PeerBytes& bytes_;
  Mode mode_ = Mode::idle;
  std::uint8_t pc_lines_ = 0x02;
  int own_clock_ = 1;
  int own_data_ = 0;
  int edges_ = 0;
  unsigned bits_ = 0;
  std::uint8_t value_ = 0;
  unsigned reads_since_idle_ = 1;
  std::uint64_t last_progress_ = 0;
  std::uint64_t idle_since_ = 0;
  bool pc_data_high_while_receiving_ = false;
};

}  // namespace test_support
