#pragma once
// What the fuzzers share: a clock that moves only while QX waits, a handheld
// played on a fake port edge by edge, a keyboard that gives Esc once the
// handheld has nothing more to say, a folder that is the only place QX may
// touch, and the checks that make a wrong result a crash.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/clock.h"
#include "platform/dos/keyboard.h"
#include "platform/port/port.h"
#include "tests/fuzz/fuzz_check.h"

namespace fuzz {

using Bytes = std::vector<std::uint8_t>;

// Thrown instead of ending the program (qx::set_program_end), so that one
// run may end the way QX ends and the next run starts afresh.
struct ProgramEnded {
  int code;
};
void end_runs_by_throwing();

// Time in steps of 1/64 tick: each idle round of a wait is one step, a sleep
// jumps to its deadline. A run that waits for ever is a hang: after a day of
// ticks the clock reports it.
class FakeClock : public dos::Clock {
 public:
  static constexpr std::uint64_t STEPS_PER_TICK = 64;
  std::uint32_t ticks() override;
  void idle(unsigned round) override;
  void sleep_until(std::uint32_t deadline) override;
  std::uint64_t now() const { return now_; }

 private:
  void moved();
  std::uint64_t start_ = 1000 * STEPS_PER_TICK;
  std::uint64_t now_ = start_;
};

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

// A handheld at the block level: each time the PC opens a block to receive
// (its 0x5A), it sends the next of its blocks, framed; each time the PC waits
// to send, it opens with 0x5A, takes the block and acknowledges it. A block
// of its own that does not pass three times is dropped, as a handheld gives
// up. The blocks the PC sends must be framed correctly: a bad checksum or an
// empty block is a fault of QX.
class BlockHandheld : public PeerBytes {
 public:
  explicit BlockHandheld(std::vector<Bytes> blocks) : blocks_(blocks.begin(), blocks.end()) {}
  std::optional<std::uint8_t> byte_to_send() override;
  void byte_sent() override;
  void byte_received(std::uint8_t value) override;
  void byte_abandoned() override;
  bool leads_at_once() override { return role_ == Role::sending || role_ == Role::acknowledging; }

  // Every block given or dropped, and the PC waiting for another.
  bool finished() const { return blocks_.empty() && pc_waits_for_block_ && role_ == Role::waiting; }

  // The blocks that passed, both ways, in the order they passed.
  struct Passed {
    bool from_pc;
    Bytes data;
  };
  const std::vector<Passed>& passed() const { return passed_; }
  // Called as each block passes, while the PC waits for the next one.
  std::function<void(const Passed&)> on_passed;

 private:
  enum class Role { waiting, sending, awaiting_ack, receiving, acknowledging };
  void start_sending();
  void give_up_block();
  void take_pc_byte(std::uint8_t value);
  void record(bool from_pc, Bytes data);

  std::deque<Bytes> blocks_;
  Role role_ = Role::waiting;
  bool pc_waits_for_block_ = false;
  Bytes frame_;
  std::size_t at_ = 0;
  int attempts_ = 0;
  Bytes incoming_;
  std::uint8_t ack_ = 0;
  std::vector<Passed> passed_;
};

// The frame of a block as its sender puts it on the line after the sync:
// 0xA5, the length low and high, the data, the checksum.
Bytes frame_of(const Bytes& data);

// Standard input's stand-in: no key while the handheld talks; one Esc once
// it has finished (so that every run ends); an overwrite question, which
// reads a key without asking whether one waits, gets the answer letter.
class FuzzKeyboard : public dos::Keyboard {
 public:
  FuzzKeyboard(const BlockHandheld& handheld, char answer) : handheld_(handheld), answer_(answer) {}
  dos::Key read_key() override;
  bool key_waiting() override;
  void read_line(char* buffer, int max_chars) override;

 private:
  const BlockHandheld& handheld_;
  char answer_;
  bool esc_due_ = false;
  bool esc_given_ = false;
};

// A run of QX on the fake line: the clock, the line and the keyboard in
// force for its lifetime, the console's output collected, and the link's
// state as a command leaves it at its start.
class LinkRun {
 public:
  LinkRun(std::vector<Bytes> blocks, char answer);
  ~LinkRun();
  LinkRun(const LinkRun&) = delete;
  LinkRun& operator=(const LinkRun&) = delete;

  BlockHandheld handheld;
  std::string output;

 private:
  FakeClock clock_;
  FakeLine line_{clock_, handheld};
  FuzzKeyboard keyboard_;
};

// Cuts the input into blocks: each a 16-bit little-endian length and that
// many bytes (fewer when the input ends first).
std::vector<Bytes> split_blocks(const std::uint8_t* data, std::size_t size);

// A name as received, made to stay inside the current folder: drives and
// leading separators are taken off, and ".." components become "__". The
// rest of the name (separators, wildcards, any character) is left as it is.
void confine_name(std::uint8_t* field, std::size_t available);

// The folder the fuzzers work in (under TMPDIR), the current directory while
// they run: it holds files A.TXT, EMPTY and a folder SUB with B.TXT. After
// each run restore() puts them back and removes anything else.
class Sandbox {
 public:
  Sandbox();
  void restore();
  const std::string& path() const { return path_; }
  // Open descriptors of the process, to find any that a run left open.
  static int open_descriptors();

 private:
  std::string path_;
};
Sandbox& sandbox();

}  // namespace fuzz
