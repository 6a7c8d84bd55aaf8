#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The messages that QX and the handheld exchange above the block layer. Each
// is the whole payload of one block; numbers travel little-endian, names as
// NUL-terminated DOS paths in a 79-byte field.
namespace qx {

constexpr std::uint8_t REQ_FETCH = 0x02;
constexpr std::uint8_t REQ_STORE = 0x03;
constexpr std::uint8_t REQ_QUIT = 0x04;
constexpr std::uint8_t ANS_PROCEED = 0x05;
constexpr std::uint8_t REQ_LIST = 0x06;
constexpr std::uint8_t ST_REFUSED = 0x10;
constexpr std::uint8_t ST_EXISTS = 0x20;
constexpr std::uint8_t ST_ABSENT = 0x21;

constexpr std::size_t NAME_FIELD_SIZE = 79;
constexpr std::size_t REQUEST_CAPACITY = 90;  // the largest request, a StoreRequest

// Where the fields lie. A StoreRequest and a FileReply carry the file's time,
// date and size at the same offsets, so one reader serves both.
constexpr std::size_t AT_CODE = 0;
constexpr std::size_t AT_BLOCK_SIZE = 1;
constexpr std::size_t AT_FACTS = 3;
constexpr std::size_t AT_NAME = 3;         // FetchRequest, ListRequest
constexpr std::size_t AT_STORE_NAME = 11;  // StoreRequest

// A file's last-write time and date (packed DOS format) and its size.
struct FileFacts {
  std::uint16_t time = 0;
  std::uint16_t date = 0;
  std::uint32_t size = 0;
};

struct FetchRequest {
  std::array<std::uint8_t, 82> bytes{};
};
struct StoreRequest {
  std::array<std::uint8_t, 90> bytes{};
};
struct ListRequest {
  std::array<std::uint8_t, 82> bytes{};
};
struct FileReply {
  std::array<std::uint8_t, 11> bytes{};
};
struct ShortMessage {
  std::array<std::uint8_t, 3> bytes{};
};

// Names passed in hold at most 78 characters; the callers reject longer ones.
FetchRequest make_fetch_request(std::uint16_t block_size, std::string_view name);
StoreRequest make_store_request(std::uint16_t block_size, const FileFacts& facts, std::string_view name);
ListRequest make_list_request(std::uint16_t block_size, std::string_view name);
FileReply make_file_reply(std::uint8_t status, std::uint16_t block_size, const FileFacts& facts);
ShortMessage make_short_message(std::uint8_t code, std::uint16_t word);

std::uint16_t read_word(const std::uint8_t* at);
// The facts at bytes 3 to 10 of a StoreRequest or FileReply.
FileFacts read_file_facts(const std::uint8_t* message);
// The name of a name field of which available bytes arrived; false when no
// NUL ends it within those bytes and within the field.
bool read_name_field(const std::uint8_t* field, std::size_t available, std::string_view& name);

// A name list as read from the bytes of the block that arrived: a count word,
// then NUL-terminated names one after the other.
struct NameList {
  // The number of names that lie whole within the block (at most the count
  // word), or the count word itself when it is an error report (0x8000 and up).
  std::uint16_t count = 0;
  std::size_t length = 0;        // bytes of the count word and those names
  const char* names = nullptr;   // the first name; each follows the NUL of the one before
};
constexpr std::uint16_t LIST_ERROR_REPORT = 0x8000;

NameList read_name_list(const std::uint8_t* block, std::size_t received);
// The name after name within a NameList.
const char* next_listed_name(const char* name);

// Building a name list in place: start with the count word, then add names
// while they fit within limit bytes; add_listed_name is false for a name that
// does not fit, and leaves the list as it was.
std::size_t start_name_list(std::uint8_t* block);
bool add_listed_name(std::uint8_t* block, std::size_t& length, std::size_t limit, std::string_view name);

}  // namespace qx
