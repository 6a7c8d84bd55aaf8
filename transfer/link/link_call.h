#pragma once
#include <cstddef>
#include <cstdint>

// One attempt at a link operation, ending with a small result code.
namespace qx {

constexpr std::uint16_t LINK_SEND = 0x3000;
constexpr std::uint16_t LINK_RECEIVE = 0x3001;
constexpr std::uint16_t LINK_OPEN = 0x3002;
constexpr std::uint16_t LINK_CLOSE = 0x3003;
constexpr std::uint16_t LINK_PAUSE = 0x3004;

constexpr int LINK_OK = 0;
constexpr int LINK_TOO_LONG = 1;
constexpr int LINK_TIMEOUT = 2;
constexpr int LINK_BAD_BLOCK = 3;
constexpr int LINK_BAD_OPERATION = 4;
constexpr int LINK_NO_SYNC = 6;

constexpr std::uint8_t SYNC_READY = 0x5A;
constexpr std::uint8_t SYNC_REPLY = 0xA5;

// For LINK_RECEIVE, received (when given) gets the number of data bytes
// that arrived.
int link_call(std::uint16_t operation, std::uint8_t* buffer, std::size_t length,
              std::size_t* received = nullptr);
int link_send(const std::uint8_t* buffer, std::size_t length);
int link_receive(std::uint8_t* buffer, std::size_t capacity, std::size_t* received = nullptr);
void link_open();
void link_close();
void link_pause();

}  // namespace qx
