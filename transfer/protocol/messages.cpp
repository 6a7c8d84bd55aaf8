/*
 * Builds and reads the messages byte by byte, so that their layout depends on neither the host's
 * byte order nor struct padding. The builders start from a zeroed record and fill in the code, a
 * word and then facts or a name at the AT_ offsets, which the readers use in turn. Name lists are
 * built and parsed in place in the caller's block, and the views returned point into it.
 */
#include "transfer/protocol/messages.h"

#include <algorithm>
#include <cstring>

namespace qx {
namespace {

void put_word(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value & 0xFF);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

// Low word first, each word low byte first: 0x00012345 travels as 45 23 01 00.
void put_long(std::uint8_t* at, std::uint32_t value) {
  put_word(at, static_cast<std::uint16_t>(value & 0xFFFF));
  put_word(at + 2, static_cast<std::uint16_t>(value >> 16));
}

void put_facts(std::uint8_t* message, const FileFacts& facts) {
  put_word(message + AT_FACTS, facts.time);
  put_word(message + AT_FACTS + 2, facts.date);
  put_long(message + AT_FACTS + 4, facts.size);
}

// The field is zeroed by the record's own initialisation; the name keeps at
// least one NUL behind it.
void put_name(std::uint8_t* field, std::string_view name) {
  // Cuts a name at 78 characters, which keeps the copy and its NUL inside the record: in a
  // StoreRequest the field covers bytes 11 to 89, the last of its 90.
  const std::size_t length = std::min(name.size(), NAME_FIELD_SIZE - 1);
  std::memcpy(field, name.data(), length);
  field[length] = 0;
}

// Serves the two requests that carry no file facts, so their name starts right behind the block
// size; 3 + 79 fills their 82 bytes exactly.
template <typename Message>
Message make_named_request(std::uint8_t code, std::uint16_t block_size, std::string_view name) {
  Message message;
  message.bytes[AT_CODE] = code;
  put_word(&message.bytes[AT_BLOCK_SIZE], block_size);
  put_name(&message.bytes[AT_NAME], name);
  return message;
}

// The high word is widened before the shift, since a 16-bit value would be promoted to a signed
// int and 0x8000 shifted by 16 would not fit one.
std::uint32_t read_long(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(read_word(at)) | (static_cast<std::uint32_t>(read_word(at + 2)) << 16);
}

}  // namespace

FetchRequest make_fetch_request(std::uint16_t block_size, std::string_view name) {
  return make_named_request<FetchRequest>(REQ_FETCH, block_size, name);
}

ListRequest make_list_request(std::uint16_t block_size, std::string_view name) {
  return make_named_request<ListRequest>(REQ_LIST, block_size, name);
}

StoreRequest make_store_request(std::uint16_t block_size, const FileFacts& facts, std::string_view name) {
  StoreRequest message;
  message.bytes[AT_CODE] = REQ_STORE;
  put_word(&message.bytes[AT_BLOCK_SIZE], block_size);
  put_facts(message.bytes.data(), facts);
  put_name(&message.bytes[AT_STORE_NAME], name);
  return message;
}

FileReply make_file_reply(std::uint8_t status, std::uint16_t block_size, const FileFacts& facts) {
  FileReply message;
  message.bytes[AT_CODE] = status;
  put_word(&message.bytes[AT_BLOCK_SIZE], block_size);
  put_facts(message.bytes.data(), facts);
  return message;
}

// The word takes the place of the block size in longer messages, so a receiver reads both at
// AT_BLOCK_SIZE.
ShortMessage make_short_message(std::uint8_t code, std::uint16_t word) {
  ShortMessage message;
  message.bytes[AT_CODE] = code;
  put_word(&message.bytes[AT_BLOCK_SIZE], word);
  return message;
}

std::uint16_t read_word(const std::uint8_t* at) {
  return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

FileFacts read_file_facts(const std::uint8_t* message) {
  FileFacts facts;
  facts.time = read_word(message + AT_FACTS);
  facts.date = read_word(message + AT_FACTS + 2);
  facts.size = read_long(message + AT_FACTS + 4);
  return facts;
}

// On success name is a view into the message, not a copy; on false it is left unchanged. If 20
// bytes of a StoreRequest arrived, 9 belong to the name field, so a NUL must follow at most 8
// characters.
bool read_name_field(const std::uint8_t* field, std::size_t available, std::string_view& name) {
  const std::size_t room = std::min(available, NAME_FIELD_SIZE);
  const auto* end = static_cast<const std::uint8_t*>(std::memchr(field, 0, room));
  if (end == nullptr) return false;
  name = {reinterpret_cast<const char*>(field), static_cast<std::size_t>(end - field)};
  return true;
}

NameList read_name_list(const std::uint8_t* block, std::size_t received) {
  NameList list;
  if (received < 2) return list;
  const std::uint16_t promised = read_word(block);
  list.length = 2;
  list.names = reinterpret_cast<const char*>(block + 2);
  if (promised >= LIST_ERROR_REPORT) {
    list.count = promised;
    return list;
  }
  // Trusts the bytes that arrived over the promised count. With a count word of 3 and 9 bytes
  // received, "A.B" and its NUL end at 6, the remaining 3 bytes "C.D" hold no NUL, and the list
  // ends with count 1 and length 6.
  while (list.count < promised) {
    const std::uint8_t* name = block + list.length;
    const auto* end = static_cast<const std::uint8_t*>(std::memchr(name, 0, received - list.length));
    if (end == nullptr) break;  // the block ends inside this name
    list.length += static_cast<std::size_t>(end - name) + 1;
    ++list.count;
  }
  return list;
}

// Nothing marks the end of a list, so the caller must stop by count, and must not walk an error
// report.
const char* next_listed_name(const char* name) { return name + std::strlen(name) + 1; }

std::size_t start_name_list(std::uint8_t* block) {
  put_word(block, 0);
  return 2;
}

bool add_listed_name(std::uint8_t* block, std::size_t& length, std::size_t limit, std::string_view name) {
  // The NUL counts towards the limit: adding README to an empty list takes length from 2 to 9, so
  // a limit of 8 refuses it.
  if (length + name.size() + 1 > limit) return false;
  std::memcpy(block + length, name.data(), name.size());
  block[length + name.size()] = 0;
  length += name.size() + 1;
  put_word(block, static_cast<std::uint16_t>(read_word(block) + 1));
  return true;
}

}  // namespace qx
