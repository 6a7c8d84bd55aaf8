#include "transfer/protocol/listing.h"

#include <cstring>

#include "transfer/front/command_line.h"
#include "transfer/front/console_output.h"
#include "transfer/front/names.h"
#include "transfer/link/exchange.h"
#include "transfer/protocol/commands.h"

namespace qx {

NameList list_remote(const NameSpec& pattern, std::uint8_t* buffer) {
  block_limit = BLOCK_LIMIT_MAX;
  start_name_list(buffer);
  NameList list;
  connection_open();
  const int outcome = set_fail_point([&] {
    if (!pattern.fits || std::strlen(pattern.full) > MAX_NAME_CHARS) fail(OUTCOME_BAD_NAME);
    const ListRequest request = make_list_request(block_limit, pattern.full);
    send_block(request.bytes.data(), request.bytes.size());
    const std::size_t received = receive_block(buffer, block_limit);
    if (received < 2) fail(OUTCOME_COMMS);  // not even a count
    list = read_name_list(buffer, received);
  });
  if (outcome > OUTCOME_QUIET) print_message(static_cast<MessageId>(outcome));
  clear_line();
  return outcome == 0 ? list : NameList{};
}

void list_command() {
  prepare_name(pc_name, PC_NAME_SIZE, pc_side, false);
  const NameList list = list_remote(pc_side, transfer_buffer);
  if (list.count < LIST_ERROR_REPORT) {
    const char* name = list.names;
    for (std::uint16_t n = 0; n < list.count; ++n, name = next_listed_name(name)) {
      write_received_text(name);
      new_line();
    }
  }
  print_result_line(static_cast<std::int16_t>(list.count), MSG_FOUND);
}

}  // namespace qx
