// QX fetching (QX /r) from a handheld whose every block comes from the input:
// the name list, then for each name a FileReply and the file's data. The
// first input byte picks the handheld pattern, the PC destination and the
// answer to overwrite questions; the rest is the handheld's blocks (each a
// 16-bit length and its bytes).
//
// The name list is read only within the bytes that came; a file is confirmed
// to the handheld (ST_EXISTS) only when the PC file holds exactly the data
// that came for it, and refused (ST_REFUSED) only with the file gone; the
// exit code counts the confirmed files against the list.
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/dos/dos_files.h"
#include "platform/dos/dos_path.h"
#include "tests/fuzz/fuzz_support.h"
#include "transfer/console/messages.h"
#include "transfer/link/exchange.h"
#include "transfer/link/link_state.h"
#include "transfer/names/names.h"
#include "transfer/protocol/commands.h"
#include "transfer/protocol/messages.h"
#include "transfer/run/run_state.h"

namespace {

using fuzz::Bytes;
using fuzz::check;

struct Pattern {
  const char* typed;
  const char* directory;  // its directory part once prepared
  const char* name_part;
};

constexpr Pattern REMOTE_PATTERNS[] = {
    {"*.*", "", "*.*"}, {"a:\\docs\\*.txt", "A:\\DOCS\\", "*.TXT"}, {"B:", "B:", "*.*"}, {"\\X\\Y\\", "\\X\\Y\\", "*.*"}};
constexpr Pattern PC_PATTERNS[] = {
    {"*.*", "", "*.*"}, {"*.bak", "", "*.BAK"}, {"SUB", "SUB\\", "*.*"}, {"x?y*.*", "", "X?Y*.*"}};

// The list as QX reads it, from an exact copy of the block, so that a read
// past its end is caught.
void check_read_name_list(const Bytes& block) {
  const auto copy = std::make_unique<std::uint8_t[]>(block.size());
  if (!block.empty()) std::memcpy(copy.get(), block.data(), block.size());
  const qx::NameList list = qx::read_name_list(copy.get(), block.size());
  if (block.size() < 2) {
    check(list.count == 0, "a count read from a block of fewer than 2 bytes");
    return;
  }
  const std::uint16_t promised = static_cast<std::uint16_t>(block[0] | block[1] << 8);
  if (promised >= qx::LIST_ERROR_REPORT) {
    check(list.count == promised, "an error report not passed on");
    return;
  }
  check(list.count <= promised, "more names than the count promised");
  check(list.length <= block.size(), "a name list longer than its block");
  const char* name = list.names;
  for (std::uint16_t n = 0; n < list.count; ++n, name = qx::next_listed_name(name)) {
    const auto offset = static_cast<std::size_t>(reinterpret_cast<const std::uint8_t*>(name) - copy.get());
    check(offset >= 2 && offset + std::strlen(name) < list.length, "a listed name outside the list");
  }
  check(reinterpret_cast<const std::uint8_t*>(name) == copy.get() + list.length, "names and length disagree");
}

// The Linux file that a PC name stands for, as the user finds it.
std::string read_pc_file(const std::string& dos_path, bool& found) {
  dos::ResolvedPath resolved;
  found = false;
  if (dos::resolve_dos_path(dos_path, resolved) != 0) return {};
  std::ifstream file(resolved.linux_path, std::ios::binary);
  found = file.is_open();
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Follows the exchanges of the batch as they pass: which file is being
// fetched, the data that came for it, and what QX told the handheld.
class FetchWatch {
 public:
  FetchWatch(const Pattern& remote, const Pattern& pc) : remote_(remote), pc_(pc) {}

  void passed(const fuzz::BlockHandheld::Passed& block) {
    if (block.from_pc) {
      from_pc(block.data);
    } else if (awaiting_reply_) {
      awaiting_reply_ = false;
      in_data_ = !block.data.empty() && block.data[0] == qx::ST_EXISTS;
    } else if (in_data_) {
      data_.append(block.data.begin(), block.data.end());
    }
  }

  int confirmed() const { return confirmed_; }

 private:
  void from_pc(const Bytes& block) {
    if (block.size() == 82 && block[0] == qx::REQ_FETCH) {
      const std::string remote(reinterpret_cast<const char*>(&block[qx::AT_NAME]));
      const std::string directory = remote_.directory;
      check(remote.compare(0, directory.size(), directory) == 0, "a fetch outside the pattern's directory");
      pc_path_ = pc_name_for(remote.substr(directory.size()));
      before_ = read_pc_file(pc_path_, existed_before_);
      awaiting_reply_ = true;
      in_data_ = false;
      data_.clear();
      return;
    }
    if (block.size() != 3 || !in_data_) return;
    check(block[0] == qx::ST_EXISTS || block[0] == qx::ST_REFUSED, "a final status other than stored or refused");
    bool found = false;
    const std::string held = read_pc_file(pc_path_, found);
    if (block[0] == qx::ST_EXISTS) {
      check(found && held == data_, "a file confirmed to the handheld that the PC does not hold as sent");
      ++confirmed_;
    } else if (existed_before_) {
      // A file it would have replaced stays as it was.
      check(found && held == before_, "a refused replacement that changed the PC file");
    } else {
      check(!found, "a refused file left on the PC");
    }
    in_data_ = false;
  }

  std::string pc_name_for(const std::string& listed) const {
    char merged[qx::PC_NAME_SIZE] = {};
    qx::merge_name(pc_.name_part, listed.c_str(), merged, sizeof merged);
    return std::string(pc_.directory) + merged;
  }

  const Pattern& remote_;
  const Pattern& pc_;
  std::string pc_path_;
  std::string before_;  // the PC file as it was before its fetch
  bool existed_before_ = false;
  bool awaiting_reply_ = false;
  bool in_data_ = false;
  std::string data_;
  int confirmed_ = 0;
};

// The number of files the batch counts: the list's, when one came.
int listed_count(const std::vector<fuzz::BlockHandheld::Passed>& passed) {
  for (const auto& block : passed) {
    if (block.from_pc) continue;
    if (block.data.size() < 2) return 0;
    const int count = block.data[0] | block.data[1] << 8;
    return count < qx::LIST_ERROR_REPORT ? qx::read_name_list(block.data.data(), block.data.size()).count : 0;
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::sandbox();
  fuzz::end_runs_by_throwing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Pattern& remote = REMOTE_PATTERNS[data[0] & 3];
  const Pattern& pc = PC_PATTERNS[(data[0] >> 2) & 3];
  const char* letters = qx::message_text(qx::MSG_YES_NO);  // the letter for yes, then for no
  const char answer = letters[(data[0] & 0x10) != 0 ? 1 : 0];
  std::vector<Bytes> blocks = fuzz::split_blocks(data + 1, size - 1);
  if (!blocks.empty()) check_read_name_list(blocks.front());

  const int descriptors = fuzz::Sandbox::open_descriptors();
  {
    fuzz::LinkRun run(std::move(blocks), answer);
    FetchWatch watch(remote, pc);
    run.handheld.on_passed = [&watch](const fuzz::BlockHandheld::Passed& block) { watch.passed(block); };
    std::strcpy(qx::remote_name, remote.typed);
    std::strcpy(qx::pc_name, pc.typed);
    qx::exit_code = 0;
    try {
      qx::fetch_command();
    } catch (const fuzz::ProgramEnded&) {
      test_support::broken("a fetch ended the program");
    }
    check(qx::transfer_handle == dos::NO_FILE_HANDLE, "a fetch ended with a PC file open");
    const int total = listed_count(run.handheld.passed());
    const int done = watch.confirmed();
    const int expected = total == 0 || done == total ? 0 : done == 0 ? 2 : 1;
    check(qx::exit_code == expected, "an exit code that does not count the files confirmed");
  }
  check(fuzz::Sandbox::open_descriptors() == descriptors, "a fetch left a descriptor open");
  fuzz::sandbox().restore();
  return 0;
}
