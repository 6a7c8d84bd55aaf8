/*
 * Finds the QX executable and prepares what is handed to it. Unless use_qx_program has set a path,
 * each lookup reads PATH and the file system afresh, since no result is kept. qx_arguments puts
 * the program first and the converted words after it. The name helpers at the end work on the text
 * alone and touch no file.
 */
#include "menu/qx_program.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <climits>
#include <cstdlib>

#include "platform/dos/cp437.h"

namespace qxmenu {
namespace {

constexpr std::size_t QX_ARGUMENT_LIMIT = 78;

// Empty means that nothing was set and the lookup applies.
std::string& chosen_program() {
  static std::string program;
  return program;
}

bool is_program(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

// The result keeps its final slash, so a name can be appended directly: "/opt/qx/qxmenu" gives
// "/opt/qx/". Empty when the link cannot be read.
std::string own_folder() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  const std::string executable(path, static_cast<std::size_t>(length));
  const std::size_t slash = executable.find_last_of('/');
  return slash == std::string::npos ? std::string() : executable.substr(0, slash + 1);
}

// The folders of PATH in order, each ending in "/"; an empty entry is the
// current folder.
std::vector<std::string> path_folders() {
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "";
  std::vector<std::string> folders;
  // "/a::/b" gives "/a/", "./" and "/b/".
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string_view folder = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    folders.push_back(std::string(folder.empty() ? "." : folder) + '/');
  }
  return folders;
}

// Compares device and inode, so a folder reached through a symbolic link or spelled differently
// still matches. A folder that cannot be looked up equals none.
bool same_folder(const std::string& one, const std::string& other) {
  struct stat a {};
  struct stat b {};
  return ::stat(one.c_str(), &a) == 0 && ::stat(other.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

std::string qx_in(const std::string& folder) {
  for (const char* name : {"QX.COM", "qx"}) {
    if (is_program(folder + name)) return folder + name;
  }
  return {};
}

}  // namespace

// A user's own copy of QX (switched to a language of their own) in a folder
// that PATH names before qxmenu's own folder comes first; then the QX beside
// qxmenu; then qx anywhere on PATH.
std::string find_qx_program() {
  if (!chosen_program().empty()) return chosen_program();
  const std::string own = own_folder();
  const std::vector<std::string> folders = path_folders();
  const auto own_on_path = std::find_if(folders.begin(), folders.end(),
                                        [&](const std::string& folder) { return same_folder(folder, own); });
  // When PATH does not name qxmenu's own folder, no folder counts as coming before it and this
  // step is skipped.
  if (!own.empty() && own_on_path != folders.end()) {
    for (auto folder = folders.begin(); folder != own_on_path; ++folder) {
      if (std::string found = qx_in(*folder); !found.empty()) return found;
    }
  }
  if (!own.empty()) {
    if (std::string found = qx_in(own); !found.empty()) return found;
  }
  for (const std::string& folder : folders) {
    // Only the lower-case name counts here; QX.COM is taken just from the two earlier steps.
    if (is_program(folder + "qx")) return folder + "qx";
  }
  return {};
}

std::string qx_program() {
  const std::string found = find_qx_program();
  return found.empty() ? std::string("qx") : found;
}

std::string where_qx_is_looked_for() {
  const std::string folder = own_folder();
  const char* path = std::getenv("PATH");
  std::string places = folder.empty() ? std::string() : folder + "QX.COM, " + folder + "qx, ";
  return "QX.COM or qx in the folders of PATH before qxmenu's, " + places + "qx in the folders of PATH (" +
         (path != nullptr ? path : "") + ")";
}

void use_qx_program(std::string path) { chosen_program() = std::move(path); }

std::vector<std::string> qx_arguments(const std::vector<std::string>& cp437_words) {
  std::vector<std::string> arguments{qx_program()};
  for (const std::string& word : cp437_words) arguments.push_back(dos::cp437_to_utf8(word));
  return arguments;
}

bool reaches_qx_whole(std::string_view name) {
  if (name.empty() || name.size() > QX_ARGUMENT_LIMIT) return false;
  for (const char ch : name) {
    // Where char is signed, a code-page-437 letter such as 0x81 would be negative and fail the
    // comparison with the blank.
    const auto byte = static_cast<unsigned char>(ch);
    if (byte <= ' ' || byte == '/' || byte == 0x7F) return false;
  }
  return true;
}

// "C:\DATA\A.TXT" gives "C:\DATA\", "C:A.TXT" gives "C:", and "A.TXT" gives an empty string.
std::string directory_part(const std::string& name) {
  const std::size_t separator = name.find_last_of("\\:");
  return separator == std::string::npos ? std::string() : name.substr(0, separator + 1);
}

}  // namespace qxmenu
