#include "tests/fuzz/fuzz_support.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "transfer/front/command_line.h"

namespace fuzz {
namespace {

bool is_separator(std::uint8_t c) { return c == '\\' || c == '/'; }
bool is_letter(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

void end_runs_by_throwing() {
  qx::set_program_end([](int code) { throw ProgramEnded{code}; });
}

std::vector<Bytes> split_blocks(const std::uint8_t* data, std::size_t size) {
  std::vector<Bytes> blocks;
  std::size_t at = 0;
  while (size - at >= 2) {
    const std::size_t wanted = data[at] | static_cast<std::size_t>(data[at + 1]) << 8;
    at += 2;
    const std::size_t length = std::min(wanted, size - at);
    blocks.emplace_back(data + at, data + at + length);
    at += length;
  }
  return blocks;
}

void confine_name(std::uint8_t* field, std::size_t available) {
  std::size_t length = 0;
  while (length < available && field[length] != 0) ++length;
  std::string name(reinterpret_cast<const char*>(field), length);
  for (;;) {
    if (!name.empty() && is_separator(static_cast<std::uint8_t>(name[0]))) {
      name.erase(0, 1);
    } else if (name.size() >= 2 && name[1] == ':' && is_letter(static_cast<std::uint8_t>(name[0]))) {
      name.erase(0, 2);
    } else {
      break;
    }
  }
  std::size_t start = 0;
  for (std::size_t end = 0; end <= name.size(); ++end) {
    if (end < name.size() && !is_separator(static_cast<std::uint8_t>(name[end]))) continue;
    if (end - start == 2 && name.compare(start, 2, "..") == 0) name.replace(start, 2, "__");
    start = end + 1;
  }
  std::fill(field, field + length, 0);
  std::copy(name.begin(), name.end(), field);
}

// ---- the folder

namespace {

const char* const FIXTURE_FILES[][2] = {
    {"A.TXT", "The quick brown fox jumps over the lazy dog.\r\n"},
    {"EMPTY", ""},
    {"SUB/B.TXT", "b"},
};

void remove_strangers(const std::string& folder, const std::set<std::string>& kept) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> strangers;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != ".." && kept.count(name) == 0) strangers.push_back(folder + "/" + name);
  }
  ::closedir(dir);
  std::error_code ignored;
  for (const std::string& path : strangers) std::filesystem::remove_all(path, ignored);
}

void remove_sandbox() {
  std::error_code ignored;
  if (::chdir("/") == 0) std::filesystem::remove_all(sandbox().path(), ignored);
}

}  // namespace

Sandbox::Sandbox() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/qx-fuzz-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr || ::chdir(pattern.c_str()) != 0) test_support::broken("no folder to work in");
  path_ = pattern;
  std::filesystem::create_directory(path_ + "/SUB");
  restore();
}

void Sandbox::restore() {
  remove_strangers(path_, {"A.TXT", "EMPTY", "SUB"});
  remove_strangers(path_ + "/SUB", {"B.TXT"});
  for (const auto& [name, content] : FIXTURE_FILES) {
    std::ofstream(path_ + "/" + name, std::ios::binary | std::ios::trunc) << content;
  }
}

int Sandbox::open_descriptors() {
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  int count = 0;
  while (::readdir(dir) != nullptr) ++count;
  ::closedir(dir);
  return count;
}

Sandbox& sandbox() {
  static Sandbox* made = [] {
    auto* folder = new Sandbox;
    std::atexit(remove_sandbox);
    return folder;
  }();
  return *made;
}

}  // namespace fuzz
