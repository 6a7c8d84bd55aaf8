/*
 * Builds a handheld's messages as byte vectors. Numbers go in through put_word, low byte first,
 * and the names in requests through put_name, which also brings the message to a fixed length. The
 * overloads that take only a size fill in the constant TIME and DATE, so their results are the
 * same on every run.
 */
#include "tests/support/handheld_messages.h"

#include "transfer/protocol/messages.h"

namespace test_support {
namespace {

// Packed DOS form: hour from bit 11, minute from bit 5, seconds halved, so 10:11:12 is 0x5166.
constexpr std::uint16_t TIME = 10 * 2048 + 11 * 32 + 12 / 2;
// Years since 1980 from bit 9, month from bit 5, then the day: 42, 8 and 9 give 0x5509.
constexpr std::uint16_t DATE = (2022 - 1980) * 512 + 8 * 32 + 9;

void put_word(Bytes& bytes, std::uint32_t value) {
  bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
  bytes.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

// field_end is the length of the whole message, not of the name: zeros fill up to it, and a name
// reaching past it is cut.
void put_name(Bytes& bytes, const std::string& name, std::size_t field_end) {
  bytes.insert(bytes.end(), name.begin(), name.end());
  bytes.resize(field_end, 0);
}

}  // namespace

Bytes name_list(const std::vector<std::string>& names) {
  Bytes list;
  put_word(list, static_cast<std::uint32_t>(names.size()));
  for (const std::string& name : names) {
    list.insert(list.end(), name.begin(), name.end());
    list.push_back(0);
  }
  return list;
}

Bytes file_reply(std::uint8_t status, std::uint16_t block_size, const qx::FileFacts& facts) {
  Bytes reply{status};
  put_word(reply, block_size);
  put_word(reply, facts.time);
  put_word(reply, facts.date);
  // put_word keeps only 16 bits, so the size goes as two words, low one first: 0x12345 becomes 45
  // 23 01 00.
  put_word(reply, facts.size & 0xFFFF);
  put_word(reply, facts.size >> 16);
  return reply;
}

Bytes file_reply(std::uint8_t status, std::uint16_t block_size, std::uint32_t size) {
  return file_reply(status, block_size, qx::FileFacts{TIME, DATE, size});
}

Bytes store_request(std::uint16_t block_size, const qx::FileFacts& facts, const std::string& name) {
  Bytes request = file_reply(qx::REQ_STORE, block_size, facts);
  put_name(request, name, qx::REQUEST_CAPACITY);
  return request;
}

Bytes store_request(std::uint16_t block_size, std::uint32_t size, const std::string& name) {
  return store_request(block_size, qx::FileFacts{TIME, DATE, size}, name);
}

Bytes fetch_request(std::uint16_t block_size, const std::string& name) {
  Bytes request{qx::REQ_FETCH};
  put_word(request, block_size);
  put_name(request, name, qx::AT_NAME + qx::NAME_FIELD_SIZE);
  return request;
}

Bytes list_request(std::uint16_t block_size, const std::string& name) {
  Bytes request{qx::REQ_LIST};
  put_word(request, block_size);
  put_name(request, name, qx::AT_NAME + qx::NAME_FIELD_SIZE);
  return request;
}

Bytes quit_request() { return Bytes{qx::REQ_QUIT}; }

Bytes short_message(std::uint8_t code, std::uint16_t word) {
  Bytes message{code};
  put_word(message, word);
  return message;
}

// The last block may be short: 10 bytes in blocks of 4 give 4, 4 and 2. Empty input gives no
// blocks; block_size must not be 0, or the loop would never advance.
std::vector<Bytes> data_blocks(std::string_view bytes, std::size_t block_size) {
  std::vector<Bytes> blocks;
  for (std::size_t at = 0; at < bytes.size(); at += block_size) {
    const std::string_view part = bytes.substr(at, block_size);
    blocks.emplace_back(part.begin(), part.end());
  }
  return blocks;
}

}  // namespace test_support
