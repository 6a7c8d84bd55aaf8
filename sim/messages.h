#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The request and reply messages above the blocks, as the handheld builds
// and reads them. Numbers are little-endian; names are NUL-terminated in a
// field of 79 bytes.
namespace sim {

constexpr std::uint8_t REQ_FETCH = 0x02;
constexpr std::uint8_t REQ_STORE = 0x03;
constexpr std::uint8_t REQ_QUIT = 0x04;
constexpr std::uint8_t ANS_PROCEED = 0x05;
constexpr std::uint8_t REQ_LIST = 0x06;
constexpr std::uint8_t ST_REFUSED = 0x10;
constexpr std::uint8_t ST_EXISTS = 0x20;
constexpr std::uint8_t ST_ABSENT = 0x21;

constexpr std::size_t NAME_FIELD_SIZE = 79;
constexpr std::size_t NAME_MAX_LENGTH = NAME_FIELD_SIZE - 1;
constexpr std::size_t FETCH_REQUEST_SIZE = 82;  // code, block size, name
constexpr std::size_t LIST_REQUEST_SIZE = 82;   // code, block size, pattern
constexpr std::size_t STORE_REQUEST_SIZE = 90;  // code, block size, time, date, size, name
constexpr std::size_t QUIT_REQUEST_SIZE = 1;
constexpr std::size_t REQUEST_CAPACITY = 90;
constexpr std::size_t FILE_REPLY_SIZE = 11;     // status, block size, time, date, size
constexpr std::size_t SHORT_MESSAGE_SIZE = 3;   // code, word
constexpr std::size_t NAME_OFFSET = 3;          // in fetch and list requests
constexpr std::size_t STORE_NAME_OFFSET = 11;
constexpr std::size_t HEADER_OFFSET = 3;        // time, date, size in a store request or file reply
constexpr std::uint16_t BLOCK_LIMIT_MAX = 28672;
constexpr std::uint16_t NAME_LIST_ERROR_PATH = 0xFFFD;  // count: -3, path not found

std::uint16_t get16(const std::uint8_t* at);
void put16(std::uint8_t* at, std::uint16_t value);

// The name in the field at offset, read only within the length bytes that
// arrived and up to its NUL or the end of the field.
std::string read_name_field(const std::uint8_t* message, std::size_t length, std::size_t offset);
// Fills the 79-byte field with the name and a NUL; the name must be at most
// 78 characters.
void write_name_field(std::uint8_t* field, std::string_view name);

// Time, date and size of a file, as a store request and a file reply carry
// them from offset 3.
struct FileHeader {
  std::uint16_t time = 0;
  std::uint16_t date = 0;
  std::uint32_t size = 0;
};

FileHeader read_header(const std::uint8_t* message);
void write_header(std::uint8_t* message, const FileHeader& header);

}  // namespace sim
