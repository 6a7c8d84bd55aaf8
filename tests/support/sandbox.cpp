/*
 * Keeps one working folder for the whole process and resets it to a small fixture on demand. The
 * first call of sandbox() makes the folder, enters it and registers its removal for exit.
 */
#include "tests/support/sandbox.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "tests/support/fatal_check.h"

namespace test_support {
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
  // Names are gathered first and removed after the walk, because readdir need not give a steady
  // listing while entries disappear.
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
  // The process leaves the folder first; if it cannot, nothing is removed.
  if (::chdir("/") == 0) std::filesystem::remove_all(sandbox().path(), ignored);
}

}  // namespace

Sandbox::Sandbox() {
  // In /tmp whatever TMPDIR says: the tests name the folder by its DOS path,
  // which a TMPDIR with blanks or long names would not have.
  std::string pattern = "/tmp/qx-run-XXXXXX";
  // mkdtemp writes the name it chose over the X's, so pattern is the real path afterwards.
  if (::mkdtemp(pattern.data()) == nullptr || ::chdir(pattern.c_str()) != 0) broken("no folder to work in");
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
  // The count includes ".", ".." and the descriptor of this very listing: with only 0, 1 and 2
  // open it is 6. Compare two calls rather than reading one as a total.
  return count;
}

Sandbox& sandbox() {
  static Sandbox* made = [] {
    // Never deleted, so that the exit handler can still ask it for its path.
    auto* folder = new Sandbox;
    std::atexit(remove_sandbox);
    return folder;
  }();
  return *made;
}

}  // namespace test_support
