#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/faults.h"
#include "sim/messages.h"

// The simulator's command line.
namespace sim {

enum class Mode { help, serve, request, loopback, parport };

// loopback: a status line held at a level whatever the PC drives.
enum class StuckLine { none, select, paper_end };

struct Options {
  Mode mode = Mode::help;
  std::string cable;                     // the cable file
  bool pc_end = false;                   // play at the PC's end of the cable
  std::string drive;                     // serve: the folder that is the drive
  std::string port_folder;               // parport: where the port's files are mounted
  std::vector<std::string> requests;     // request: lines given as arguments
  std::uint16_t block_size = BLOCK_LIMIT_MAX;
  std::uint32_t turnaround_ticks = 2;
  std::uint32_t edge_delay_ms = 0;       // a slow handheld: each edge that long late
  double give_up_seconds = 30;
  double start_delay_seconds = 0;
  std::vector<FaultSetting> faults;
  bool refuse_store = false;
  bool endless_fetch = false;
  std::optional<std::uint64_t> request_limit;
  bool verbose = false;
  StuckLine stuck = StuckLine::none;  // loopback
};

// Throws Failure (failure.h) saying what is wrong. qx_port is the value of
// QX_PORT, which gives the cable when --cable does not.
void parse_options(const std::vector<std::string>& arguments, const char* qx_port, Options& options);

extern const char* const HELP_TEXT;

}  // namespace sim
