#pragma once
#include <atomic>
#include <cstdint>

// The virtual cable: a regular file of exactly 2 bytes, mapped shared by both
// ends, each byte read and written with atomic single-byte loads and stores.
// Offset 0 is the PC's data register, written only by the PC end; offset 1 is
// the status byte, written only by the handheld end; neither holds a bit but
// its two lines. The end that starts first
// creates the file atomically (a temporary file in the same folder, then
// link() to the name) holding the idle levels.
namespace port {

constexpr std::uint32_t CABLE_FILE_SIZE = 2;
constexpr std::uint32_t CABLE_PC_OFFSET = 0;
constexpr std::uint32_t CABLE_STATUS_OFFSET = 1;

constexpr std::uint8_t CABLE_PC_DATA = 0x01;   // D0
constexpr std::uint8_t CABLE_PC_CLOCK = 0x02;  // D1
constexpr std::uint8_t STATUS_SELECT = 0x10;     // the handheld's data
constexpr std::uint8_t STATUS_PAPER_END = 0x20;  // the handheld's clock

// The only bits that each byte ever holds: anything else is no cable.
constexpr std::uint8_t CABLE_PC_LINES = CABLE_PC_DATA | CABLE_PC_CLOCK;
constexpr std::uint8_t CABLE_STATUS_LINES = STATUS_SELECT | STATUS_PAPER_END;

constexpr std::uint8_t CABLE_PC_IDLE = CABLE_PC_CLOCK;
constexpr std::uint8_t CABLE_STATUS_IDLE = STATUS_PAPER_END;

// The byte at offset of the two bytes, as the other end last stored it.
inline std::uint8_t load_cable_byte(const std::uint8_t* bytes, std::uint32_t offset) {
  // A load writes nothing: the bytes may be mapped for reading only.
  return std::atomic_ref<std::uint8_t>(const_cast<std::uint8_t&>(bytes[offset])).load(std::memory_order_acquire);
}
inline void store_cable_byte(std::uint8_t* bytes, std::uint32_t offset, std::uint8_t value) {
  std::atomic_ref<std::uint8_t>(bytes[offset]).store(value, std::memory_order_release);
}

}  // namespace port
