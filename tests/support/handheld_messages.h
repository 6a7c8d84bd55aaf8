#pragma once
// The messages a handheld sends, built field by field as the wire has them.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/block_handheld.h"

namespace test_support {

Bytes name_list(const std::vector<std::string>& names);
// A FileReply of status with the packed time and date of 2022-08-09 10:11:12.
Bytes file_reply(std::uint8_t status, std::uint16_t block_size, std::uint32_t size);
Bytes store_request(std::uint16_t block_size, std::uint32_t size, const std::string& name);
Bytes fetch_request(std::uint16_t block_size, const std::string& name);
Bytes quit_request();
// A short message: a code and a word.
Bytes short_message(std::uint8_t code, std::uint16_t word);

}  // namespace test_support
