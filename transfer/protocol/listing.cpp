/*
 * Asks the handheld for the names matching a pattern and hands them on, either as a NameList or as
 * strings of its own. Both routes go through exchange_list, which sends one request and parses one
 * block under the fail point. The NameList points into the buffer it was read from, so its names
 * last only until that buffer is used again.
 */
#include "transfer/protocol/listing.h"

#include <cstring>

#include "transfer/console/console_output.h"
#include "transfer/names/names.h"
#include "transfer/run/run_state.h"
#include "transfer/link/exchange.h"
#include "transfer/link/link_state.h"
#include "transfer/protocol/commands.h"
#include "transfer/protocol/transfer_report.h"

namespace qx {
namespace {

// The list exchange; the outcome, 0 when the list arrived.
int exchange_list(const NameSpec& pattern, std::uint8_t* buffer, NameList& list) {
  TransferReport& report = transfer_report();
  // Zeroes the count word first, so that a failure before a block arrives leaves an empty list in
  // buffer instead of old bytes.
  start_name_list(buffer);
  connection_open();
  report.waiting();
  const int outcome = set_fail_point([&] {
    if (!pattern.fits || std::strlen(pattern.full) > MAX_NAME_CHARS) fail(OUTCOME_BAD_NAME);
    const ListRequest request = make_list_request(block_limit, pattern.full);
    send_block(request.bytes.data(), request.bytes.size());
    const std::size_t received = receive_block(buffer, block_limit);
    if (received < 2) fail(OUTCOME_COMMS);  // not even a count
    list = read_name_list(buffer, received);
  });
  if (outcome > OUTCOME_QUIET) report.operation_failed(outcome);
  report.closed();
  return outcome;
}

}  // namespace

NameList list_remote(const NameSpec& pattern, std::uint8_t* buffer) {
  NameList list;
  return exchange_list(pattern, buffer, list) == 0 ? list : NameList{};
}

ListResult list_files(std::string_view pattern) {
  // The copy supplies the closing NUL that strlen in exchange_list relies on; a string_view need
  // not have one.
  std::string name(pattern);
  const NameSpec remote_pattern{name.data(), name.size() + 1, 0, name.size() <= MAX_NAME_CHARS};
  start_command();
  NameList list;
  ListResult result;
  result.outcome = exchange_list(remote_pattern, transfer_buffer, list);
  if (result.outcome == 0) result.outcome = OUTCOME_DONE;
  if (result.outcome != OUTCOME_DONE) return result;
  if (list.count >= LIST_ERROR_REPORT) {
    result.error_report = list.count;
    return result;
  }
  const char* listed = list.names;
  // Copies each name out, because list.names lies in transfer_buffer, which other exchanges share.
  for (std::uint16_t n = 0; n < list.count; ++n, listed = next_listed_name(listed)) result.names.emplace_back(listed);
  return result;
}

void list_command() {
  start_command();
  prepare_name(pc_name, PC_NAME_SIZE, pc_side, false);
  const NameList list = list_remote(pc_side, transfer_buffer);
  if (list.count < LIST_ERROR_REPORT) {
    const char* name = list.names;
    for (std::uint16_t n = 0; n < list.count; ++n, name = next_listed_name(name)) {
      write_received_text(name);
      new_line();
    }
  }
  // An error report turns negative in this cast: 0x8002 is passed on as -32766.
  print_result_line(static_cast<std::int16_t>(list.count), MSG_FOUND);
}

}  // namespace qx
