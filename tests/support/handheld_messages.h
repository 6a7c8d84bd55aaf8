#pragma once
// The messages a handheld sends, built field by field as the wire has them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/block_handheld.h"
#include "transfer/protocol/messages.h"

namespace test_support {

Bytes name_list(const std::vector<std::string>& names);
Bytes file_reply(std::uint8_t status, std::uint16_t block_size, const qx::FileFacts& facts);
// With the packed time and date of 2022-08-09 10:11:12.
Bytes file_reply(std::uint8_t status, std::uint16_t block_size, std::uint32_t size);
Bytes store_request(std::uint16_t block_size, const qx::FileFacts& facts, const std::string& name);
Bytes store_request(std::uint16_t block_size, std::uint32_t size, const std::string& name);
Bytes fetch_request(std::uint16_t block_size, const std::string& name);
Bytes list_request(std::uint16_t block_size, const std::string& name);
Bytes quit_request();
// A short message: a code and a word.
Bytes short_message(std::uint8_t code, std::uint16_t word = 0);
// The data blocks of bytes, block_size bytes each, the last one shorter.
std::vector<Bytes> data_blocks(std::string_view bytes, std::size_t block_size);

}  // namespace test_support
