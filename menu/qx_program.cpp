/*
 * Finds the QX executable and builds the argument vector that starts it. A path set through
 * use_qx_program wins over the lookup, which tries the folder of the running executable and then
 * PATH, anew at each call. The remaining functions judge and split DOS names, so that callers can
 * refuse or complete a name before QX gets it.
 */
#include "menu/qx_program.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "platform/dos/cp437.h"

namespace qxmenu {
namespace {

constexpr std::size_t QX_ARGUMENT_LIMIT = 78;

// A local static is built on first use; use_qx_program writes through the returned reference.
std::string& chosen_program() {
  static std::string program;
  return program;
}

bool is_program(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

std::string own_folder() {
  char path[PATH_MAX];
  // readlink writes no terminating zero, so the string below is built from the returned length.
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  const std::string executable(path, static_cast<std::size_t>(length));
  const std::size_t slash = executable.find_last_of('/');
  return slash == std::string::npos ? std::string() : executable.substr(0, slash + 1);
}

std::string on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view folders = path != nullptr ? path : "";
  while (!folders.empty()) {
    const std::size_t colon = folders.find(':');
    const std::string_view folder = folders.substr(0, colon);
    folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
    // An empty entry of PATH is the current folder.
    const std::string candidate = std::string(folder.empty() ? "." : folder) + '/' + name;
    if (is_program(candidate)) return candidate;
  }
  return {};
}

}  // namespace

std::string find_qx_program() {
  // A path that was set is returned without a test that it can run.
  if (!chosen_program().empty()) return chosen_program();
  const std::string folder = own_folder();
  if (!folder.empty()) {
    for (const char* name : {"QX.COM", "qx"}) {
      if (is_program(folder + name)) return folder + name;
    }
  }
  return on_path("qx");
}

std::string qx_program() {
  const std::string found = find_qx_program();
  return found.empty() ? std::string("qx") : found;
}

std::string where_qx_is_looked_for() {
  const std::string folder = own_folder();
  const char* path = std::getenv("PATH");
  std::string places = folder.empty() ? std::string() : folder + "QX.COM, " + folder + "qx, ";
  return places + "qx in the folders of PATH (" + (path != nullptr ? path : "") + ")";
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
    // Without the cast, a signed char would make code-page-437 letters from 0x80 up negative, and
    // the comparison with the blank would refuse them.
    const auto byte = static_cast<unsigned char>(ch);
    if (byte <= ' ' || byte == '/' || byte == 0x7F) return false;
  }
  return true;
}

// "C:\DATA\*.TXT" gives "C:\DATA\", "B:*.*" gives "B:" and "*.*" gives an empty string.
std::string directory_part(const std::string& name) {
  const std::size_t separator = name.find_last_of("\\:");
  return separator == std::string::npos ? std::string() : name.substr(0, separator + 1);
}

}  // namespace qxmenu
