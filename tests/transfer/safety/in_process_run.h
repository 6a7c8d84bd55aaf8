#pragma once
// QX run inside the test process: its command line taken as typed, in a
// folder of its own that is the current directory while it runs, against
// the block-level handheld on the fake line and the fake clock, with
// English messages and the overwrite questions answered by one letter.
#include <string>
#include <string_view>
#include <vector>

#include "tests/fuzz/fuzz_support.h"
#include "transfer/protocol/messages.h"

namespace safety {

using fuzz::Bytes;

// A folder under /tmp made the current directory, and left (and removed
// with all it holds) at the end.
class WorkFolder {
 public:
  WorkFolder();
  ~WorkFolder();
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }
  const std::string& path() const { return path_; }
  // The names it holds, sorted.
  std::vector<std::string> names() const;

 private:
  std::string path_;
  std::string left_;
};

struct InProcessRun {
  std::string output;
  int exit_code = -1;
  std::vector<fuzz::BlockHandheld::Passed> passed;
};

// Runs QX with command_tail (e.g. "/r X.TXT") against a handheld that has
// the blocks to give, in their order; Esc comes once they are all given.
InProcessRun run_qx(const std::string& command_tail, std::vector<Bytes> blocks, char answer = 'Y');

// The blocks a handheld sends, built as its messages are.
Bytes name_list(const std::vector<std::string>& names);
Bytes file_reply(std::uint8_t status, std::uint16_t block_size, const qx::FileFacts& facts);
Bytes short_message(std::uint8_t code, std::uint16_t word = 0);
Bytes store_request(std::uint16_t block_size, const qx::FileFacts& facts, std::string_view name);
Bytes fetch_request(std::uint16_t block_size, std::string_view name);
Bytes list_request(std::uint16_t block_size, std::string_view name);
// The data blocks of bytes, block_size bytes each, the last one shorter.
std::vector<Bytes> data_blocks(std::string_view bytes, std::size_t block_size);

std::string read_file(const std::string& path);
void write_file(const std::string& path, std::string_view bytes);

}  // namespace safety
