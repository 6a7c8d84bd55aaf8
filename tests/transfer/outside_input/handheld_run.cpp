/*
 * Runs QX's main sequence inside the test process against a scripted handheld and hands back what
 * it printed, its exit code and the blocks that passed. The message builders append to a byte
 * vector in wire order, and their results form the script given to a run. A caller restores the
 * folder, places its files, runs QX, then checks the result and the files left behind. The
 * sandbox, the language and the command tail are process-wide state, so runs must follow one
 * another.
 */
#include "tests/transfer/outside_input/handheld_run.h"

#include <fstream>
#include <iterator>

#include "transfer/front/command_line.h"
#include "transfer/front/messages.h"
#include "transfer/protocol/messages.h"

namespace outside_input {
namespace {

// Packed DOS time: hours from bit 11, minutes from bit 5, seconds in units of two, so 12 seconds
// is stored as 6.
constexpr std::uint16_t TIME = 10 * 2048 + 11 * 32 + 12 / 2;
constexpr std::uint16_t DATE = (2022 - 1980) * 512 + 8 * 32 + 9;

// Low byte first, and only the low 16 bits: 512 goes out as 00 02. A 32-bit value needs two calls.
void put_word(Bytes& bytes, std::uint32_t value) {
  bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
  bytes.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

// field_end is the length of the whole message after padding, not the width of the name field; a
// name running past it is cut.
void put_name(Bytes& bytes, const std::string& name, std::size_t field_end) {
  bytes.insert(bytes.end(), name.begin(), name.end());
  bytes.resize(field_end, 0);
}

}  // namespace

const std::string& fresh_folder() {
  fuzz::sandbox().restore();
  return fuzz::sandbox().path();
}

QxRun run_qx(const std::string& tail, std::vector<Bytes> blocks, char answer) {
  fuzz::sandbox();
  fuzz::end_runs_by_throwing();
  qx::language = qx::LANG_ENGLISH;
  QxRun result;
  {
    // The inner scope ends the link before the result is returned, so output and passed blocks are
    // copied out while it still exists.
    fuzz::LinkRun run(std::move(blocks), answer);
    qx::command_tail = tail;
    qx::exit_code = 0;
    // The exit code comes either from a normal return or from the exception that stands in for
    // ending the program.
    try {
      result.exit_code = qx::main_sequence();
    } catch (const fuzz::ProgramEnded& end) {
      result.exit_code = end.code;
    }
    result.output = run.output;
    result.passed = run.handheld.passed();
  }
  return result;
}

std::vector<Bytes> sent_by_pc(const QxRun& run) {
  std::vector<Bytes> sent;
  for (const auto& block : run.passed) {
    if (block.from_pc) sent.push_back(block.data);
  }
  return sent;
}

Bytes name_list(const std::vector<std::string>& names) {
  Bytes list;
  put_word(list, static_cast<std::uint32_t>(names.size()));
  for (const std::string& name : names) {
    list.insert(list.end(), name.begin(), name.end());
    list.push_back(0);
  }
  return list;
}

Bytes file_reply(std::uint8_t status, std::uint16_t block_size, std::uint32_t size) {
  Bytes reply{status};
  put_word(reply, block_size);
  put_word(reply, TIME);
  put_word(reply, DATE);
  put_word(reply, size & 0xFFFF);
  put_word(reply, size >> 16);
  return reply;
}

Bytes store_request(std::uint16_t block_size, std::uint32_t size, const std::string& name) {
  // A store request starts with the same 11 bytes as a file reply, with the request code in place
  // of the status.
  Bytes request = file_reply(qx::REQ_STORE, block_size, size);
  put_name(request, name, qx::REQUEST_CAPACITY);
  return request;
}

Bytes fetch_request(std::uint16_t block_size, const std::string& name) {
  Bytes request{qx::REQ_FETCH};
  put_word(request, block_size);
  put_name(request, name, qx::AT_NAME + qx::NAME_FIELD_SIZE);
  return request;
}

Bytes quit_request() { return Bytes{qx::REQ_QUIT}; }

Bytes short_message(std::uint8_t code, std::uint16_t word) {
  Bytes message{code};
  put_word(message, word);
  return message;
}

std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  // The marker keeps a missing file apart from an empty one, which reads as "".
  if (!file) return "(missing)";
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const std::string& bytes) {
  // The temporary stream closes at the end of the statement, so the bytes are written out before a
  // run reads the file.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string cleared() { return "\r" + std::string(39, ' ') + "\r"; }
std::string waiting() { return cleared() + "Waiting for connection ..."; }

}  // namespace outside_input
