#include "transfer/protocol/served_names.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/fold_upper.h"
#include "platform/dos/short_names.h"
#include "platform/dos/view_root.h"
#include "transfer/protocol/own_files.h"
#include "transfer/run/program_end.h"

namespace qx {
namespace {

constexpr int EXIT_NO_ROOT = 2;

bool is_separator(char ch) { return ch == '\\' || ch == '/'; }

// The components of a DOS name between its "\" (or "/"), its drive left out.
std::vector<std::string_view> dos_components(std::string_view name) {
  if (name.size() >= 2 && name[1] == ':') name.remove_prefix(2);
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t end = 0; end <= name.size(); ++end) {
    if (end < name.size() && !is_separator(name[end])) continue;
    parts.push_back(name.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Whether the ".." components of a name, taken from where it starts, ever
// lead above that folder.
bool climbs_above_start(std::string_view name) {
  int depth = 0;
  for (const std::string_view part : dos_components(name)) {
    if (part == "..") {
      if (--depth < 0) return true;
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
  }
  return false;
}

// Whether a component of the name is one no DOS file system holds and the
// view keeps hidden (".ssh"), wherever the name leads and whether or not it
// exists: such a name is refused as it is, never looked up.
bool names_hidden_entry(std::string_view name) {
  const std::vector<std::string_view> parts = dos_components(name);
  return std::any_of(parts.begin(), parts.end(), dos::is_hidden_name);
}

// A name that a store may create: one that a DOS file system holds, an 8.3
// name once folded to capitals ("README." names README), which also keeps
// out a leading dot.
bool is_new_dos_name(std::string_view cp437) {
  if (cp437.size() > 1 && cp437.back() == '.') cp437.remove_suffix(1);
  return dos::is_valid_short_name(dos::fold_upper_text(cp437));
}

bool names_own_file(const std::string& linux_path, Use use) {
  struct stat file {};
  return dos::stat_in_view(linux_path, file) &&
         is_own_file(file, use == Use::store ? dos::Access::write : dos::Access::read);
}

[[noreturn]] void refuse_root(const char* root, const char* reason) {
  std::fprintf(stderr, "QX: QX_SERVE_ROOT=%s: %s; name an existing folder or unset it\n", root, reason);
  end_program(EXIT_NO_ROOT);
}

}  // namespace

ServeRoot::ServeRoot() {
  dos::set_hidden_withheld(true);
  const char* root = std::getenv("QX_SERVE_ROOT");
  if (root == nullptr || *root == 0) return;
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::canonical(root, error);
  if (error) refuse_root(root, "no such folder");
  if (!std::filesystem::is_directory(folder, error)) refuse_root(root, "not a folder");
  dos::set_view_root(folder.string());
}

ServeRoot::~ServeRoot() {
  dos::set_view_root("");
  dos::set_hidden_withheld(false);
}

bool server_may_use(const char* name, Use use) {
  if (names_hidden_entry(name) || (!dos::view_root().empty() && climbs_above_start(name))) return false;
  dos::ResolvedPath resolved;
  // A name that cannot be resolved fails as usual, unless it leads where the
  // view does not go: behind the fence, into a hidden entry.
  if (const int error = dos::resolve_dos_path(name, resolved); error != 0) return error != dos::DOS_ACCESS_DENIED;
  if (!dos::inside_view_root(resolved.linux_path)) return false;
  if (!resolved.exists) return use == Use::fetch || is_new_dos_name(resolved.final_part);
  return !names_own_file(resolved.linux_path, use);
}

bool server_may_list(const char* pattern) {
  if (names_hidden_entry(pattern) || (!dos::view_root().empty() && climbs_above_start(pattern))) return false;
  std::string linux_dir;
  std::string final_part;
  return dos::resolve_directory_part(pattern, linux_dir, final_part) == 0 && dos::inside_view_root(linux_dir);
}

}  // namespace qx
