#include "tests/support/handheld_messages.h"

#include "transfer/protocol/messages.h"

namespace test_support {
namespace {

constexpr std::uint16_t TIME = 10 * 2048 + 11 * 32 + 12 / 2;
constexpr std::uint16_t DATE = (2022 - 1980) * 512 + 8 * 32 + 9;

void put_word(Bytes& bytes, std::uint32_t value) {
  bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
  bytes.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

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

Bytes file_reply(std::uint8_t status, std::uint16_t block_size, std::uint32_t size) {
  Bytes reply{status};
  put_word(reply, block_size);
  put_word(reply, TIME);
  put_word(reply, DATE);
  put_word(reply, size & 0xFFFF);
  put_word(reply, size >> 16);
  return reply;
}

Bytes store_request(std::uint16_t block_size, std::uint32_t size, const std::string& name) {
  Bytes request = file_reply(qx::REQ_STORE, block_size, size);
  put_name(request, name, qx::REQUEST_CAPACITY);
  return request;
}

Bytes fetch_request(std::uint16_t block_size, const std::string& name) {
  Bytes request{qx::REQ_FETCH};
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

}  // namespace test_support
