#include "transfer/protocol/fetch.h"

#include <cstring>
#include <string>

#include "platform/dos/dos_wildcards.h"
#include "platform/dos/fold_upper.h"
#include "platform/dos/short_names.h"
#include "transfer/console/console_output.h"
#include "transfer/run/run_state.h"
#include "transfer/link/exchange.h"
#include "transfer/link/link_state.h"
#include "transfer/protocol/commands.h"
#include "transfer/protocol/data_phase.h"
#include "transfer/protocol/file_entry.h"
#include "transfer/protocol/listing.h"
#include "transfer/protocol/messages.h"
#include "transfer/protocol/own_files.h"
#include "transfer/protocol/received_file.h"

namespace qx {
namespace {

// One listed file and the full names it has on both sides. When usable is
// false it is refused before any message: it is not a name asked for or one
// the handheld can hold, its name would become an unsafe PC path, or a name
// would not fit.
struct FetchTarget {
  const char* listed_name;
  const char* remote_path;
  const char* pc_path;
  bool usable;
  FileFacts* learnt;  // when given, gets the size, time and date the handheld told
};

// Puts the listed name behind the directory part of the handheld pattern.
bool join_listed_name(NameSpec& remote, const char* listed) {
  const std::size_t length = std::strlen(listed);
  // The limit leaves out the terminator, which the copy below adds as one more byte.
  if (remote.name_part + length > MAX_NAME_CHARS) return false;
  std::memcpy(remote.full + remote.name_part, listed, length + 1);
  return true;
}

// Derives the PC name part from the saved destination pattern.
bool merge_pc_name(NameSpec& pc, const std::string& pattern, const char* listed) {
  // The second test keeps room for at least one character and the terminator: a name_part of
  // MAX_NAME_CHARS - 1 gives merge_name a size of 2.
  if (pattern.size() > SAVED_PATTERN_CHARS || pc.name_part >= MAX_NAME_CHARS) return false;
  return merge_name(pattern.c_str(), listed, pc.full + pc.name_part, MAX_NAME_CHARS + 1 - pc.name_part);
}

// The user is asked before an existing PC file is overwritten; declining
// ends the file before anything is sent. true: the file is to be replaced.
bool settle_overwrite(const char* pc_path) {
  FileFacts existing;
  if (!find_pc_file(pc_path, existing)) return false;
  TransferReport& report = transfer_report();
  if (!report.overwrite_agreed(Direction::fetch, pc_path, true)) {
    report.overwrite_declined();
    fail(OUTCOME_QUIET);
  }
  report.waiting();
  return true;
}

}  // namespace

bool listed_name_is_safe(const char* name) {
  if (name[0] == 0 || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  for (const char* at = name; *at != 0; ++at) {
    // Without the cast, a byte such as 0x84 could be negative where char is signed and be refused
    // as a control character.
    const auto ch = static_cast<unsigned char>(*at);
    if (ch <= ' ' || ch == 127 || ch == '\\' || ch == '/' || ch == ':') return false;
  }
  return true;
}

bool handheld_can_hold(const char* name) {
  return listed_name_is_safe(name) && dos::is_valid_short_name(name) && dos::fold_case_text(name) == name;
}

namespace {

void fetch_one(const FetchTarget& file) {
  if (!file.usable) fail_bad_name(Direction::fetch, file.listed_name);
  const bool replacing = settle_overwrite(file.pc_path);
  // Checked before the request goes out, so a refusal here leaves no data blocks to drain.
  if (!can_receive_into(file.pc_path, replacing)) fail(OUTCOME_NO_CREATE);

  const FetchRequest request = make_fetch_request(block_limit, file.remote_path);
  send_block(request.bytes.data(), request.bytes.size());
  transfer_report().file_started(Direction::fetch, file.pc_path, true);

  FileReply reply;
  const std::size_t got = receive_block(reply.bytes.data(), reply.bytes.size());
  if (got == 0) fail(OUTCOME_COMMS);
  // The code is judged before the length, so a refusal may be shorter than a full reply.
  if (reply.bytes[AT_CODE] == ST_ABSENT) fail(OUTCOME_NO_OPEN);
  if (reply.bytes[AT_CODE] != ST_EXISTS) fail(OUTCOME_BAD_NAME);
  if (got != reply.bytes.size()) fail(OUTCOME_COMMS);  // the file's facts are missing
  agree_block_size(read_word(&reply.bytes[AT_BLOCK_SIZE]));
  const FileFacts facts = read_file_facts(reply.bytes.data());
  // Stored before the data phase, so the caller has the facts even when receiving fails.
  if (file.learnt != nullptr) *file.learnt = facts;
  const int outcome = receive_file_data(facts, file.pc_path, replacing);
  fail(outcome == 0 ? OUTCOME_DONE : outcome);
}

int fetch_entry(const FetchTarget& file) {
  return run_file_entry([&file] { fetch_one(file); });
}

int fetch_matching(NameSpec& remote, NameSpec& pc) {
  const NameList list = list_remote(remote, transfer_buffer);
  if (list.count == 0 || list.count >= LIST_ERROR_REPORT) return 0;
  // Only the names asked for are taken, whatever else a handheld lists.
  const std::string asked(remote.full + remote.name_part);
  const std::string pattern(pc.full + pc.name_part);
  files_total = list.count;
  if (list.length >= BLOCK_LIMIT_MAX) {
    // No room is left for a data block behind the list.
    transfer_report().operation_failed(OUTCOME_COMMS);
    return 0;
  }
  block_buffer = transfer_buffer + list.length;
  block_limit = static_cast<std::uint16_t>(BLOCK_LIMIT_MAX - list.length);

  int fetched = 0;
  const char* listed = list.names;
  for (std::uint16_t n = 0; n < list.count; ++n, listed = next_listed_name(listed)) {
    const bool usable = handheld_can_hold(listed) && dos::dos_name_matches(asked, listed) &&
                        join_listed_name(remote, listed) && merge_pc_name(pc, pattern, listed);
    const FetchTarget file{listed, remote.full, pc.full, usable, nullptr};
    const int outcome = fetch_entry(file);
    if (user_aborted) break;
    if (outcome == OUTCOME_DONE) ++fetched;
  }
  return fetched;
}

}  // namespace

FetchResult fetch_file(const char* remote_path, const char* pc_path) {
  const OwnFilesWithheld own_files;
  start_command();
  FetchResult result;
  const FetchTarget file{remote_path, remote_path, pc_path, std::strlen(remote_path) <= MAX_NAME_CHARS,
                         &result.facts};
  result.outcome = fetch_entry(file);
  return result;
}

void fetch_command() {
  const OwnFilesWithheld own_files;
  start_command();
  files_total = 0;
  prepare_name(remote_name, REMOTE_NAME_SIZE, remote_side, false);
  prepare_name(pc_name, PC_NAME_SIZE, pc_side, true);
  print_batch_summary(static_cast<std::int16_t>(fetch_matching(remote_side, pc_side)));
}

}  // namespace qx
