/*
 * Converts messages between bytes and values one byte at a time, so the result depends on neither
 * the host's byte order nor alignment, with the 32-bit helpers built on the 16-bit ones.
 */
#include "sim/messages.h"

#include <algorithm>
#include <cstring>

namespace sim {

std::uint16_t get16(const std::uint8_t* at) {
  // The bytes 0x34 0x12 give 0x34 | 0x1200 = 0x1234.
  return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

void put16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value & 0xFF);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

namespace {

std::uint32_t get32(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(get16(at)) | (static_cast<std::uint32_t>(get16(at + 2)) << 16);
}

void put32(std::uint8_t* at, std::uint32_t value) {
  put16(at, static_cast<std::uint16_t>(value & 0xFFFF));
  put16(at + 2, static_cast<std::uint16_t>(value >> 16));
}

}  // namespace

std::string read_name_field(const std::uint8_t* message, std::size_t length, std::size_t offset) {
  // Without this test a message that ends before the field would make length - offset wrap to a
  // huge number.
  if (length <= offset) return {};
  const std::size_t available = std::min(length - offset, NAME_FIELD_SIZE);
  const auto* start = reinterpret_cast<const char*>(message + offset);
  const void* nul = std::memchr(start, 0, available);
  const std::size_t size =
      nul == nullptr ? available : static_cast<std::size_t>(static_cast<const char*>(nul) - start);
  return std::string(start, size);
}

void write_name_field(std::uint8_t* field, std::string_view name) {
  std::memset(field, 0, NAME_FIELD_SIZE);
  // At most 78 bytes are copied, so the last of the 79 zeros stays as the NUL and a longer name is
  // cut.
  std::memcpy(field, name.data(), std::min(name.size(), NAME_MAX_LENGTH));
}

FileHeader read_header(const std::uint8_t* message) {
  return {get16(message + HEADER_OFFSET), get16(message + HEADER_OFFSET + 2),
          get32(message + HEADER_OFFSET + 4)};
}

void write_header(std::uint8_t* message, const FileHeader& header) {
  put16(message + HEADER_OFFSET, header.time);
  put16(message + HEADER_OFFSET + 2, header.date);
  put32(message + HEADER_OFFSET + 4, header.size);
}

}  // namespace sim
