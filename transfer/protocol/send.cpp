/*
 * Sends PC files with one store exchange for each: request, reply, the overwrite question if the
 * name exists, then the data. send_one carries out the exchange and ends through fail on every
 * path, success included, which is how its outcome reaches run_file_entry. store_file sends a
 * single file and send_command those that match the prepared names; both run start_command first,
 * as the request states block_limit.
 */
#include "transfer/protocol/send.h"

#include <cstring>

#include "transfer/console/console_output.h"
#include "transfer/run/run_state.h"
#include "transfer/link/exchange.h"
#include "transfer/link/link_state.h"
#include "transfer/protocol/commands.h"
#include "transfer/protocol/data_phase.h"
#include "transfer/protocol/file_entry.h"
#include "transfer/protocol/messages.h"

namespace qx {
namespace {

void show_transmitting(const char* destination) {
  transfer_report().file_started(Direction::send, destination, false);
}

void send_short_message(std::uint8_t code, std::uint16_t word) {
  const ShortMessage message = make_short_message(code, word);
  send_block(message.bytes.data(), message.bytes.size());
}

// After ST_EXISTS: the user decides; declining ends the file quietly.
void settle_overwrite(const char* destination, std::uint16_t word) {
  if (!transfer_report().overwrite_agreed(Direction::send, destination, false)) {
    send_short_message(ST_REFUSED, word);
    transfer_report().overwrite_declined();
    fail(OUTCOME_QUIET);
  }
  // The answer returns the word that came with ST_EXISTS, and the file's line is started again
  // after the question.
  send_short_message(ANS_PROCEED, word);
  show_transmitting(destination);
}

void send_one(const PcFilePair& file) {
  if (!file.destination_fits) fail_bad_name(Direction::send, file.source);
  FileFacts facts;
  if (!open_pc_file(file.source, facts)) {
    // Starts the file's line even though nothing was sent, so that the failure has a line to
    // complete.
    show_transmitting(file.destination);
    fail(OUTCOME_NO_OPEN);
  }
  const StoreRequest request = make_store_request(block_limit, facts, file.destination);
  send_block(request.bytes.data(), request.bytes.size());
  show_transmitting(file.destination);

  ShortMessage reply;
  // Anything but a full 3-byte reply fails here, so the code and word read below did arrive.
  if (receive_block(reply.bytes.data(), reply.bytes.size()) != reply.bytes.size()) fail(OUTCOME_COMMS);
  const std::uint16_t word = read_word(&reply.bytes[AT_BLOCK_SIZE]);
  // Settles the block size before the status is acted on, so it is in force when send_file_data
  // runs.
  agree_block_size(word);
  switch (reply.bytes[AT_CODE]) {
    case ST_EXISTS:
      settle_overwrite(file.destination, word);
      break;
    case ST_ABSENT:
      break;
    case ST_REFUSED:
      fail(OUTCOME_BAD_NAME);
    default:
      fail(OUTCOME_COMMS);
  }
  const int outcome = send_file_data(facts.size);
  fail(outcome == 0 ? OUTCOME_DONE : outcome);
}

int send_entry(const PcFilePair& file) {
  return run_file_entry([&file] { send_one(file); });
}

}  // namespace

int store_file(const char* pc_path, const char* remote_path) {
  start_command();
  const dos::FindData unused{};  // send_one looks the file up itself
  // A path of 78 characters still fits; one of 79 is refused by send_one before any message goes
  // out.
  const PcFilePair file{pc_path, remote_path, std::strlen(remote_path) <= MAX_NAME_CHARS, unused};
  return send_entry(file);
}

void send_command() {
  start_command();
  files_total = 0;
  prepare_name(pc_name, PC_NAME_SIZE, pc_side, true);
  prepare_name(remote_name, REMOTE_NAME_SIZE, remote_side, false);
  const int result = for_each_pc_file_to(pc_side, remote_side, [](const PcFilePair& file) {
    // Counts before the abort test, so a file visited after the user aborts still adds to
    // files_total, though it is not sent and yields 0.
    ++files_total;
    if (user_aborted) return 0;
    return send_entry(file) == OUTCOME_DONE ? 1 : 0;
  });
  print_batch_summary(static_cast<std::int16_t>(result));
}

}  // namespace qx
