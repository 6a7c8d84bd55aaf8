/*
 * Keeps one process-wide root path and tells whether a path, once realpath has followed its links,
 * is that root or lies below it.
 */
#include "platform/dos/view_root.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <memory>

namespace dos {
namespace {

std::string fence;

std::string real_path(const std::string& path) {
  const std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : std::string();
}

}  // namespace

void set_view_root(const std::string& root) { fence = root; }

const std::string& view_root() { return fence; }

bool inside_view_root(const std::string& linux_path) {
  if (fence.empty()) return true;
  std::string real = real_path(linux_path);
  struct stat entry {};
  if (real.empty() && lstat(linux_path.c_str(), &entry) == 0) return false;  // a link that leads nowhere
  if (real.empty()) {
    const std::size_t slash = linux_path.rfind('/');
    if (slash == std::string::npos) return false;
    real = real_path(slash == 0 ? std::string("/") : linux_path.substr(0, slash));
    if (real.empty()) return false;
  }
  // The byte after the prefix must be a slash: with the fence /srv/dos, /srv/dos/a passes but
  // /srv/dosx does not. The fence / already ends in its slash.
  return real == fence || (real.starts_with(fence) && (fence == "/" || real[fence.size()] == '/'));
}

}  // namespace dos
