#pragma once
#include <cstdint>
#include <string>

#include "sim/exchange.h"
#include "sim/messages.h"

// The data phase of a transfer, on whichever side of it the handheld is: a
// file travels in blocks of exactly the agreed size, the last one holding
// the rest, and the side that received it answers with the final status.
namespace sim {

// Sends the file's size bytes from the open descriptor and returns the code
// of the receiver's final status.
std::uint8_t send_file_data(Exchanger& exchanger, int fd, std::uint32_t size,
                            std::uint16_t block_size);

struct Received {
  bool stored = false;
  std::string problem;  // why it was not stored
};

// Receives header.size bytes into path, through a temporary file in the
// same folder that becomes path only when every byte has arrived and been
// written; the file gets the header's date and time. Blocks are drained
// when the file cannot be made or written, or when refuse is set, and the
// final status tells the sender: ST_EXISTS when stored, else ST_REFUSED.
Received receive_file_data(Exchanger& exchanger, const std::string& path,
                           const FileHeader& header, std::uint16_t block_size, bool refuse);

}  // namespace sim
