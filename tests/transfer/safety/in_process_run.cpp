/*
 * Calls QX's main sequence directly in the test process and builds the blocks a scripted handheld
 * feeds it. A test enters a WorkFolder, encodes blocks with the builders below, passes them to
 * run_qx, then checks the result and the files left behind. The qx settings and the current
 * directory are process-wide, so runs must not overlap.
 */
#include "in_process_run.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "transfer/front/command_line.h"
#include "transfer/front/messages.h"

namespace safety {
namespace {

template <typename Message>
Bytes bytes_of(const Message& message) {
  return Bytes(message.bytes.begin(), message.bytes.end());
}

}  // namespace

WorkFolder::WorkFolder() : left_(std::filesystem::current_path().string()) {
  // A writable array, because mkdtemp replaces the X's in place.
  char name[] = "/tmp/qx-safety-XXXXXX";
  if (mkdtemp(name) == nullptr || chdir(name) != 0) throw std::runtime_error("no folder to work in");
  path_ = name;
}

WorkFolder::~WorkFolder() {
  if (chdir(left_.c_str()) != 0) std::perror("chdir");
  // With an error_code, remove_all reports failure there instead of throwing out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> WorkFolder::names() const {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) found.push_back(entry.path().filename());
  // directory_iterator promises no order, so sorting makes comparisons stable.
  std::sort(found.begin(), found.end());
  return found;
}

InProcessRun run_qx(const std::string& command_tail, std::vector<Bytes> blocks, char answer) {
  fuzz::end_runs_by_throwing();
  qx::language = qx::LANG_ENGLISH;
  qx::command_tail = command_tail;
  // Set afresh so that no value carries over from an earlier run.
  qx::exit_code = 0;
  InProcessRun result;
  {
    fuzz::LinkRun run(std::move(blocks), answer);
    try {
      result.exit_code = qx::main_sequence();
    } catch (const fuzz::ProgramEnded& ended) {
      // An exit from deep inside QX arrives as this exception, a normal end as main_sequence's
      // return value.
      result.exit_code = ended.code;
    }
    // Copied out before the scope closes and destroys run.
    result.output = run.output;
    result.passed = run.handheld.passed();
  }
  return result;
}

Bytes name_list(const std::vector<std::string>& names) {
  // A count byte, a zero byte, then NUL-ended names: {"A.TXT"} gives 1, 0, "A.TXT", 0. The count
  // fits at most 255 names.
  Bytes list{static_cast<std::uint8_t>(names.size()), 0};
  for (const std::string& name : names) {
    list.insert(list.end(), name.begin(), name.end());
    list.push_back(0);
  }
  return list;
}

Bytes file_reply(std::uint8_t status, std::uint16_t block_size, const qx::FileFacts& facts) {
  return bytes_of(qx::make_file_reply(status, block_size, facts));
}

Bytes short_message(std::uint8_t code, std::uint16_t word) { return bytes_of(qx::make_short_message(code, word)); }

Bytes store_request(std::uint16_t block_size, const qx::FileFacts& facts, std::string_view name) {
  return bytes_of(qx::make_store_request(block_size, facts, name));
}

Bytes fetch_request(std::uint16_t block_size, std::string_view name) {
  return bytes_of(qx::make_fetch_request(block_size, name));
}

Bytes list_request(std::uint16_t block_size, std::string_view name) {
  return bytes_of(qx::make_list_request(block_size, name));
}

std::vector<Bytes> data_blocks(std::string_view bytes, std::size_t block_size) {
  std::vector<Bytes> blocks;
  // 40 bytes in blocks of 16 give 16, 16 and 8; empty input gives no blocks. block_size must not
  // be 0, or at never advances.
  for (std::size_t at = 0; at < bytes.size(); at += block_size) {
    const std::string_view part = bytes.substr(at, block_size);
    blocks.emplace_back(part.begin(), part.end());
  }
  return blocks;
}

std::string read_file(const std::string& path) {
  // A file that cannot be opened reads as an empty string.
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace safety
