#include "platform/dos/dos_files.h"
#include "platform/dos/dos_find.h"
#include "transfer/console/console_output.h"
#include "transfer/link/exchange.h"
#include "transfer/link/link_state.h"
#include "transfer/protocol/commands.h"
#include "transfer/protocol/data_phase.h"
#include "transfer/protocol/file_entry.h"
#include "transfer/protocol/messages.h"
#include "transfer/protocol/served_names.h"

namespace qx {
namespace {

// A request as received: its bytes, how many of them arrived, and the name
// it carries once accepted.
struct Request {
  std::uint8_t bytes[REQUEST_CAPACITY] = {};
  std::size_t length = 0;
  char name[NAME_FIELD_SIZE] = {};
};

// Takes the block size and the name of a request whose name field starts at
// name_at. A request cut short before its name has ended, or stating a block
// size below least, makes no sense: a communications error.
void accept_request(Request& request, std::size_t name_at, std::uint16_t least = MIN_BLOCK_SIZE) {
  std::string_view name;
  if (request.length <= name_at ||
      !read_name_field(request.bytes + name_at, request.length - name_at, name)) {
    fail(OUTCOME_COMMS);
  }
  agree_block_size(read_word(request.bytes + AT_BLOCK_SIZE), least);
  name.copy(request.name, name.size());
  request.name[name.size()] = 0;
}

void send_reply(const FileReply& reply) { send_block(reply.bytes.data(), reply.bytes.size()); }
void send_reply(const ShortMessage& reply) { send_block(reply.bytes.data(), reply.bytes.size()); }

void show_transmitting(const char* name) {
  transfer_report().file_started(Direction::send, name, true);
}

// The handheld fetches a PC file. false when there is none or the name was
// refused (and nothing more happens for this request). A file that is there
// but cannot be read is answered as absent too, and shown as failed.
bool serve_fetch(const char* name) {
  if (!server_may_use(name, Use::fetch)) {
    send_reply(make_file_reply(ST_REFUSED, block_limit, FileFacts{}));
    return false;
  }
  FileFacts facts;
  if (!open_pc_file(name, facts)) {
    send_reply(make_file_reply(ST_ABSENT, block_limit, FileFacts{}));
    if (!find_pc_file(name, facts)) return false;
    show_transmitting(name);
    fail(OUTCOME_NO_OPEN);
  }
  send_reply(make_file_reply(ST_EXISTS, block_limit, facts));
  show_transmitting(name);
  const int outcome = send_file_data(facts.size);
  if (outcome != 0) fail(outcome);
  return true;
}

// The handheld stores a file on the PC. false when it declined to overwrite
// or the name was refused.
bool serve_store(const Request& request) {
  const char* name = request.name;
  if (!server_may_use(name, Use::store)) {
    send_reply(make_short_message(ST_REFUSED, block_limit));
    return false;
  }
  FileFacts existing;
  const bool replacing = find_pc_file(name, existing);
  if (replacing) {
    send_reply(make_short_message(ST_EXISTS, block_limit));
    ShortMessage answer;
    if (receive_block(answer.bytes.data(), answer.bytes.size()) == 0 || answer.bytes[AT_CODE] != ANS_PROCEED) {
      return false;
    }
  } else {
    send_reply(make_short_message(ST_ABSENT, block_limit));
  }
  transfer_report().file_started(Direction::fetch, name, true);
  const int outcome = receive_file_data(read_file_facts(request.bytes), name, replacing);
  if (outcome != 0) fail(outcome);
  return true;
}

// The names of the ordinary PC files matching pattern, in the order of the
// search, as many as fit within block_limit; none outside the fence.
std::size_t build_name_list(const char* pattern) {
  std::size_t length = start_name_list(block_buffer);
  if (!server_may_list(pattern)) return length;
  dos::FindData found;
  for (int result = dos::find_first(pattern, 0, found); result == 0; result = dos::find_next(found)) {
    if (!add_listed_name(block_buffer, length, block_limit, found.name)) break;
  }
  return length;
}

void serve_requests() {
  Request request;
  for (;;) {
    transfer_report().waiting();
    request.length = receive_block(request.bytes, sizeof request.bytes);
    if (request.length == 0) continue;
    switch (request.bytes[AT_CODE]) {
      case REQ_FETCH:
        accept_request(request, AT_NAME);
        if (serve_fetch(request.name)) return;
        break;
      case REQ_STORE:
        accept_request(request, AT_STORE_NAME);
        if (serve_store(request)) return;
        break;
      case REQ_QUIT:
        fail(OUTCOME_QUIET);
      case REQ_LIST:
        accept_request(request, AT_NAME, MIN_LIST_BLOCK_SIZE);
        send_block(block_buffer, build_name_list(request.name));
        break;
      default:
        break;  // not a request: nothing goes back
    }
  }
}

void server_entry() {
  connection_open();
  transfer_report().waiting();
  for (;;) {
    const int outcome = set_fail_point(serve_requests);
    if (transfer_handle != dos::NO_FILE_HANDLE) {
      dos::close_file(transfer_handle);
      transfer_handle = dos::NO_FILE_HANDLE;
    }
    if (outcome == OUTCOME_QUIET) return;
    transfer_report().file_ended(outcome);
    if (outcome > OUTCOME_QUIET) new_line();
    if (user_aborted) return;  // a file that could not be sent as announced
  }
}

// Server mode waits for the handheld's requests until Esc, whatever bound
// the other operations have.
class UnboundedWait {
 public:
  UnboundedWait() { set_connection_limit(NO_CONNECTION_LIMIT); }
  ~UnboundedWait() { set_connection_limit(saved_); }
  UnboundedWait(const UnboundedWait&) = delete;
  UnboundedWait& operator=(const UnboundedWait&) = delete;

 private:
  std::uint32_t saved_ = connection_limit_in_force();
};

}  // namespace

void server_command() {
  const ServeRoot fence;
  const UnboundedWait unbounded;
  start_command();
  server_entry();
  new_line();
}

}  // namespace qx
