#include "tests/fuzz/fuzz_support.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/dos/console.h"
#include "transfer/front/command_line.h"
#include "transfer/link/exchange.h"
#include "transfer/link/line.h"
#include "transfer/link/link_call.h"

namespace fuzz {
namespace {

// Far more virtual time than any run of a fuzz input needs: every block of
// an input can cost a few timeouts, never hours.
constexpr std::uint64_t HANG_TICKS = 200'000;
// The handheld gives up on a byte a tick after the PC would: while the PC
// waits, its own timeout comes first.
constexpr std::uint64_t GIVE_UP_STEPS = (qx::EDGE_TIMEOUT_TICKS + 1) * FakeClock::STEPS_PER_TICK;
constexpr int ATTEMPTS_PER_BLOCK = 3;

bool is_separator(std::uint8_t c) { return c == '\\' || c == '/'; }
bool is_letter(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

void end_runs_by_throwing() {
  qx::set_program_end([](int code) { throw ProgramEnded{code}; });
}

// ---- the clock

std::uint32_t FakeClock::ticks() { return static_cast<std::uint32_t>(now_ / STEPS_PER_TICK); }

void FakeClock::idle(unsigned) {
  ++now_;
  moved();
}

void FakeClock::sleep_until(std::uint32_t deadline) {
  const auto ahead = static_cast<std::int32_t>(deadline - ticks());
  if (ahead > 0) now_ = (now_ / STEPS_PER_TICK + static_cast<std::uint64_t>(ahead)) * STEPS_PER_TICK;
  moved();
}

void FakeClock::moved() {
  check(now_ - start_ < HANG_TICKS * STEPS_PER_TICK, "a run went on waiting for hours of ticks: a hang");
}

// ---- the line

void FakeLine::write_data(std::uint8_t value) {
  pc_lines_ = value;
  advance(false);
}

std::uint8_t FakeLine::read_status() {
  advance(true);
  return static_cast<std::uint8_t>(own_data_ << 4 | own_clock_ << 5);
}

void FakeLine::advance(bool reading) {
  if (mode_ != Mode::idle && clock_.now() - last_progress_ >= GIVE_UP_STEPS) {
    own_clock_ = 1;
    become_idle();
    bytes_.byte_abandoned();
  }
  for (;;) {
    switch (mode_) {
      case Mode::receiving:
        if (pc_clock() == own_clock_ || edges_ >= bytes_.edges_of_byte()) return;
        bits_ = bits_ << 1 | static_cast<unsigned>(pc_data());
        own_clock_ = pc_clock();
        ++edges_;
        progress();
        if (edges_ == 8) {
          become_idle();
          bytes_.byte_received(static_cast<std::uint8_t>(bits_));
        }
        return;
      case Mode::sending:
        if (pc_clock() != own_clock_) return;  // the last edge is not followed yet
        if (edges_ > 0) {
          progress();
          if (pc_data() != 0) pc_data_high_while_receiving_ = true;
        }
        if (edges_ == 8) {
          become_idle();
          bytes_.byte_sent();
          return;
        }
        if (edges_ >= bytes_.edges_of_byte()) return;
        own_data_ = (value_ >> (7 - edges_)) & 1;
        own_clock_ ^= 1;
        ++edges_;
        return;
      case Mode::idle:
        if (pc_clock() == 0 && own_clock_ == 1) {  // the PC leads a byte
          mode_ = Mode::receiving;
          edges_ = 0;
          bits_ = 0;
          progress();
          continue;
        }
        if (!reading || pc_clock() == 0) return;
        if (reads_since_idle_++ == 0) return;  // this reading shows the follow
        if (bytes_.leads_at_once() && clock_.now() - idle_since_ >= GIVE_UP_STEPS) {
          bytes_.byte_abandoned();  // its lead went unfollowed all that time
          idle_since_ = clock_.now();
        }
        if (const std::optional<std::uint8_t> next = bytes_.byte_to_send()) {
          mode_ = Mode::sending;
          value_ = *next;
          edges_ = 0;
          progress();
          continue;
        }
        return;
    }
  }
}

// ---- the block-level handheld

Bytes frame_of(const Bytes& data) {
  Bytes frame{qx::SYNC_REPLY, static_cast<std::uint8_t>(data.size() & 0xFF),
              static_cast<std::uint8_t>(data.size() >> 8)};
  std::uint8_t sum = static_cast<std::uint8_t>(frame[1] + frame[2]);
  for (std::uint8_t byte : data) {
    frame.push_back(byte);
    sum = static_cast<std::uint8_t>(sum + byte);
  }
  frame.push_back(static_cast<std::uint8_t>(-sum));
  return frame;
}

std::optional<std::uint8_t> BlockHandheld::byte_to_send() {
  switch (role_) {
    case Role::waiting:
      if (pc_waits_for_block_) return std::nullopt;  // it asked for one this handheld does not have
      role_ = Role::receiving;
      incoming_.clear();
      return qx::SYNC_READY;
    case Role::sending: return frame_[at_];
    case Role::acknowledging: return ack_;
    default: return std::nullopt;  // the PC leads
  }
}

void BlockHandheld::byte_sent() {
  if (role_ == Role::sending) {
    if (++at_ == frame_.size()) role_ = Role::awaiting_ack;
  } else if (role_ == Role::acknowledging) {
    record(true, Bytes(incoming_.begin() + 3, incoming_.end() - 1));
    role_ = Role::waiting;
    pc_waits_for_block_ = false;
  }
}

void BlockHandheld::byte_received(std::uint8_t value) {
  switch (role_) {
    case Role::awaiting_ack:  // any value acknowledges, as at the PC's end
      record(false, std::move(blocks_.front()));
      blocks_.pop_front();
      attempts_ = 0;
      role_ = Role::waiting;
      pc_waits_for_block_ = false;
      return;
    case Role::receiving:
      incoming_.push_back(value);
      if (incoming_[0] != qx::SYNC_REPLY) break;  // not a block after all
      if (incoming_.size() >= 4) {
        const std::size_t length = incoming_[1] | static_cast<std::size_t>(incoming_[2]) << 8;
        if (incoming_.size() == length + 4) {
          std::uint8_t sum = 0;
          for (std::size_t i = 1; i < incoming_.size(); ++i) sum = static_cast<std::uint8_t>(sum + incoming_[i]);
          check(sum == 0, "QX sent a block whose checksum does not add up");
          check(length > 0, "QX sent an empty block");
          ack_ = incoming_.back();
          role_ = Role::acknowledging;
        }
      }
      return;
    case Role::sending:
      give_up_block();  // the PC left this block and leads a byte of its own
      break;
    case Role::acknowledging:
    case Role::waiting:
      break;
  }
  role_ = Role::waiting;
  take_pc_byte(value);
}

void BlockHandheld::take_pc_byte(std::uint8_t value) {
  if (value != qx::SYNC_READY) return;  // a stray byte
  pc_waits_for_block_ = true;
  if (!blocks_.empty()) start_sending();
}

void BlockHandheld::byte_abandoned() {
  if (role_ == Role::sending || role_ == Role::awaiting_ack) {
    give_up_block();
  } else {
    role_ = Role::waiting;
  }
}

void BlockHandheld::record(bool from_pc, Bytes data) {
  passed_.push_back({from_pc, std::move(data)});
  if (on_passed) on_passed(passed_.back());
}

void BlockHandheld::start_sending() {
  frame_ = frame_of(blocks_.front());
  at_ = 0;
  role_ = Role::sending;
}

void BlockHandheld::give_up_block() {
  role_ = Role::waiting;
  pc_waits_for_block_ = false;
  if (++attempts_ >= ATTEMPTS_PER_BLOCK) {
    blocks_.pop_front();
    attempts_ = 0;
  }
}

// ---- the keyboard

bool FuzzKeyboard::key_waiting() {
  if (esc_given_ || !handheld_.finished()) return false;
  esc_due_ = true;
  return true;
}

dos::Key FuzzKeyboard::read_key() {
  if (esc_due_) {
    esc_due_ = false;
    esc_given_ = true;
    return {dos::KEY_ESC, false};
  }
  return {static_cast<unsigned char>(answer_), false};
}

void FuzzKeyboard::read_line(char* buffer, int) { buffer[0] = '\0'; }

// ---- one run on the fake line

LinkRun::LinkRun(std::vector<Bytes> blocks, char answer) : handheld(std::move(blocks)), keyboard_(handheld, answer) {
  dos::set_clock(&clock_);
  port::set_port(&line_);
  dos::set_keyboard(&keyboard_);
  dos::console_capture(&output);
  qx::delay_ticks(qx::TURNAROUND_TICKS);  // lines at rest, no turnaround owed
  qx::user_aborted = false;
  qx::transfer_handle = qx::NO_HANDLE;
}

LinkRun::~LinkRun() {
  dos::console_capture(nullptr);
  dos::set_keyboard(nullptr);
  port::set_port(nullptr);
  dos::set_clock(nullptr);
}

std::vector<Bytes> split_blocks(const std::uint8_t* data, std::size_t size) {
  std::vector<Bytes> blocks;
  std::size_t at = 0;
  while (size - at >= 2) {
    const std::size_t wanted = data[at] | static_cast<std::size_t>(data[at + 1]) << 8;
    at += 2;
    const std::size_t length = std::min(wanted, size - at);
    blocks.emplace_back(data + at, data + at + length);
    at += length;
  }
  return blocks;
}

void confine_name(std::uint8_t* field, std::size_t available) {
  std::size_t length = 0;
  while (length < available && field[length] != 0) ++length;
  std::string name(reinterpret_cast<const char*>(field), length);
  for (;;) {
    if (!name.empty() && is_separator(static_cast<std::uint8_t>(name[0]))) {
      name.erase(0, 1);
    } else if (name.size() >= 2 && name[1] == ':' && is_letter(static_cast<std::uint8_t>(name[0]))) {
      name.erase(0, 2);
    } else {
      break;
    }
  }
  std::size_t start = 0;
  for (std::size_t end = 0; end <= name.size(); ++end) {
    if (end < name.size() && !is_separator(static_cast<std::uint8_t>(name[end]))) continue;
    if (end - start == 2 && name.compare(start, 2, "..") == 0) name.replace(start, 2, "__");
    start = end + 1;
  }
  std::fill(field, field + length, 0);
  std::copy(name.begin(), name.end(), field);
}

// ---- the folder

namespace {

const char* const FIXTURE_FILES[][2] = {
    {"A.TXT", "The quick brown fox jumps over the lazy dog.\r\n"},
    {"EMPTY", ""},
    {"SUB/B.TXT", "b"},
};

void remove_strangers(const std::string& folder, const std::set<std::string>& kept) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> strangers;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != ".." && kept.count(name) == 0) strangers.push_back(folder + "/" + name);
  }
  ::closedir(dir);
  std::error_code ignored;
  for (const std::string& path : strangers) std::filesystem::remove_all(path, ignored);
}

void remove_sandbox() {
  std::error_code ignored;
  if (::chdir("/") == 0) std::filesystem::remove_all(sandbox().path(), ignored);
}

}  // namespace

Sandbox::Sandbox() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/qx-fuzz-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr || ::chdir(pattern.c_str()) != 0) broken("no folder to work in");
  path_ = pattern;
  std::filesystem::create_directory(path_ + "/SUB");
  restore();
}

void Sandbox::restore() {
  remove_strangers(path_, {"A.TXT", "EMPTY", "SUB"});
  remove_strangers(path_ + "/SUB", {"B.TXT"});
  for (const auto& [name, content] : FIXTURE_FILES) {
    std::ofstream(path_ + "/" + name, std::ios::binary | std::ios::trunc) << content;
  }
}

int Sandbox::open_descriptors() {
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  int count = 0;
  while (::readdir(dir) != nullptr) ++count;
  ::closedir(dir);
  return count;
}

Sandbox& sandbox() {
  static Sandbox* made = [] {
    auto* folder = new Sandbox;
    std::atexit(remove_sandbox);
    return folder;
  }();
  return *made;
}

}  // namespace fuzz
