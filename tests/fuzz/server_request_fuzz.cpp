// QX in server mode, served blocks from the input by a handheld on the fake
// line: the input is the handheld's blocks (each a 16-bit length and its
// bytes), taken by QX as requests, overwrite answers, file data and final
// statuses as the exchange goes. Server mode must end when the handheld has
// nothing more to say (Esc), frame every block right, leave no file or
// descriptor open, and answer the first request by its code and fields.
#include <algorithm>
#include <cstring>

#include "platform/dos/dos_files.h"
#include "tests/fuzz/fuzz_support.h"
#include "transfer/link/exchange.h"
#include "transfer/link/link_state.h"
#include "transfer/protocol/commands.h"
#include "transfer/protocol/data_phase.h"
#include "transfer/protocol/messages.h"

namespace {

using fuzz::Bytes;
using fuzz::check;

std::uint16_t word_at(const Bytes& block, std::size_t at) {
  return static_cast<std::uint16_t>(block[at] | block[at + 1] << 8);
}

// Where a request's name field starts, by its code; 0 for a code that has
// none.
std::size_t name_offset(std::uint8_t code) {
  switch (code) {
    case qx::REQ_FETCH:
    case qx::REQ_LIST: return qx::AT_NAME;
    case qx::REQ_STORE: return qx::AT_STORE_NAME;
    default: return 0;
  }
}

// Every block that QX could take as a request names a file inside the
// fuzzer's folder only.
void confine(Bytes& block) {
  if (block.empty()) return;
  const std::size_t at = name_offset(block[0]);
  if (at != 0 && block.size() > at) fuzz::confine_name(block.data() + at, block.size() - at);
}

// A request that QX serves: its name ends within the bytes that came and
// within the field, and it states a block size that can hold an answer.
bool served(const Bytes& request) {
  const std::size_t at = name_offset(request[0]);
  const std::uint16_t least = request[0] == qx::REQ_LIST ? qx::MIN_LIST_BLOCK_SIZE : qx::MIN_BLOCK_SIZE;
  if (at == 0 || request.size() <= at || word_at(request, qx::AT_BLOCK_SIZE) < least) return false;
  const std::size_t room = std::min(request.size() - at, qx::NAME_FIELD_SIZE);
  return std::memchr(request.data() + at, 0, room) != nullptr;
}

std::uint16_t agreed(const Bytes& request) {
  return std::min<std::uint16_t>(word_at(request, qx::AT_BLOCK_SIZE), qx::BLOCK_LIMIT_MAX);
}

// A name list: exactly as many names as its count, each a DOS name of at
// most 12 characters, within the block.
void check_name_list(const Bytes& list, std::uint16_t limit) {
  check(list.size() >= 2, "a name list without its count");
  check(list.size() <= std::max<std::size_t>(limit, 2), "a name list longer than the block size asked for");
  std::size_t names = 0;
  for (std::size_t at = 2; at < list.size(); ++names) {
    const auto* end = static_cast<const std::uint8_t*>(std::memchr(list.data() + at, 0, list.size() - at));
    check(end != nullptr, "a name list whose last name has no NUL");
    const std::size_t length = static_cast<std::size_t>(end - (list.data() + at));
    check(length >= 1 && length <= 12, "a listed name that is no DOS name");
    at += length + 1;
  }
  check(names == word_at(list, 0), "a name list whose count is not its number of names");
}

// The PC's blocks from the first request on, up to the next block of the
// handheld.
std::vector<Bytes> answers_to_first_request(const std::vector<fuzz::BlockHandheld::Passed>& passed,
                                            Bytes& request) {
  std::vector<Bytes> answers;
  bool seen = false;
  for (const auto& block : passed) {
    if (!block.from_pc) {
      if (seen) break;
      seen = true;
      request = block.data;
    } else if (seen) {
      answers.push_back(block.data);
    }
  }
  return answers;
}

void check_first_request(const std::vector<fuzz::BlockHandheld::Passed>& passed) {
  Bytes request;
  const std::vector<Bytes> answers = answers_to_first_request(passed, request);
  if (request.empty() || !served(request)) {
    check(answers.empty(), "QX answered a request it must ignore");
    return;
  }
  if (answers.empty()) return;  // Esc came first
  const Bytes& reply = answers[0];
  switch (request[0]) {
    case qx::REQ_FETCH: {
      check(reply.size() == 11, "a FileReply that is not 11 bytes");
      // Refused: a hidden entry, or one reached through a hidden folder.
      check(reply[0] == qx::ST_EXISTS || reply[0] == qx::ST_ABSENT || reply[0] == qx::ST_REFUSED,
            "a FileReply status other than found, absent or refused");
      check(word_at(reply, 1) == agreed(request), "a FileReply with another block size than agreed");
      std::uint32_t size = 0;
      std::memcpy(&size, &reply[7], 4);
      std::uint32_t sent = 0;
      for (std::size_t i = 1; i < answers.size(); ++i) {
        check(answers[i].size() == std::min<std::uint32_t>(size - sent, agreed(request)),
              "a data block of another length than the agreement gives");
        sent += static_cast<std::uint32_t>(answers[i].size());
      }
      check(reply[0] == qx::ST_EXISTS || answers.size() == 1, "data after an absent file");
      check(sent == 0 || sent == size, "a file sent in part without a failure");
      break;
    }
    case qx::REQ_STORE: {
      check(reply.size() == 3, "a store reply that is not a 3-byte message");
      // Refused: a hidden entry, or a new name that is no 8.3 name.
      check(reply[0] == qx::ST_EXISTS || reply[0] == qx::ST_ABSENT || reply[0] == qx::ST_REFUSED,
            "a store reply other than exists, absent or refused");
      check(word_at(reply, 1) == agreed(request), "a store reply with another block size than agreed");
      // A new file of 0 bytes has no data: its final status follows at once.
      std::uint32_t size = 0;
      if (request.size() >= 11) std::memcpy(&size, &request[7], 4);
      const bool final_status_follows = reply[0] == qx::ST_ABSENT && size == 0;
      check(answers.size() == (final_status_follows ? 2u : 1u), "a store reply followed by more than it may be");
      if (final_status_follows) {
        check(answers[1].size() == 3 && (answers[1][0] == qx::ST_EXISTS || answers[1][0] == qx::ST_REFUSED),
              "a final status other than stored or refused");
      }
      break;
    }
    case qx::REQ_LIST:
      check(answers.size() == 1, "more than one block for a list");
      check_name_list(reply, agreed(request));
      break;
    default: break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::sandbox();
  fuzz::end_runs_by_throwing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<Bytes> blocks = fuzz::split_blocks(data, size);
  for (Bytes& block : blocks) confine(block);
  const int descriptors = fuzz::Sandbox::open_descriptors();
  {
    fuzz::LinkRun run(std::move(blocks), 'Y');
    try {
      qx::server_command();
    } catch (const fuzz::ProgramEnded&) {
      test_support::broken("server mode ended the program");
    }
    check(qx::transfer_handle == dos::NO_FILE_HANDLE, "server mode ended with a PC file open");
    check(qx::block_limit >= qx::MIN_BLOCK_SIZE && qx::block_limit <= qx::BLOCK_LIMIT_MAX, "a block limit out of its range");
    for (const auto& block : run.handheld.passed()) {
      check(!block.from_pc || block.data.size() <= qx::BLOCK_LIMIT_MAX, "a block longer than the transfer buffer");
    }
    check_first_request(run.handheld.passed());
  }
  check(fuzz::Sandbox::open_descriptors() == descriptors, "server mode left a descriptor open");
  fuzz::sandbox().restore();
  return 0;
}
