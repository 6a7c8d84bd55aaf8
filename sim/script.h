#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// One line of a request script.
namespace sim {

struct Request {
  enum class Kind { fetch, store, list, code, quit };
  Kind kind = Kind::quit;
  std::string name;                          // the PC's name or pattern
  std::string file;                          // fetch: where to; store: what
  bool overwrite = false;                    // store: the answer to ST_EXISTS
  std::optional<std::uint16_t> block_size;   // bs=N
  std::uint8_t code = 0;                     // code N
};

// Throws Failure (failure.h) saying what is wrong. A blank line or a comment
// gives skip = true.
void parse_request(std::string_view line, Request& request, bool& skip);
// How the request is named on the output line: "fetch NAME", "store FILE as
// NAME", "list PATTERN", "code 0x07", "quit".
std::string request_label(const Request& request);

}  // namespace sim
