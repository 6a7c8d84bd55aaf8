#include "platform/dos/dos_replacement.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_errors.h"
#include "platform/dos/dos_view.h"

namespace dos {
namespace {

constexpr std::string_view TEMPORARY_PREFIX = ".qx-receiving.";
constexpr std::string_view RANDOM_PART = ".XXXXXX";

// The real file a name stands for: a symbolic link is replaced where it
// points, as writing through it would have done.
std::string real_path(const std::string& linux_path) {
  const std::unique_ptr<char, decltype(&std::free)> real(realpath(linux_path.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : linux_path;
}

// The hidden name of the new file; the old name is cut, never inside a
// UTF-8 character, to keep the whole within NAME_MAX.
std::string temporary_template(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  std::string name = target.substr(slash + 1);
  const std::size_t room = NAME_MAX - TEMPORARY_PREFIX.size() - RANDOM_PART.size();
  if (name.size() > room) {
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return target.substr(0, slash + 1) + std::string(TEMPORARY_PREFIX) + name + std::string(RANDOM_PART);
}

}  // namespace

int create_replacement(std::string_view dos_path, Replacement& replacement) {
  replacement = {};
  ResolvedPath resolved;
  if (const int error = resolve_dos_path(dos_path, resolved); error != 0) return error;
  if (!resolved.exists) return DOS_FILE_NOT_FOUND;
  if (!may_replace_entry(resolved.linux_path)) return DOS_ACCESS_DENIED;
  const std::string target = real_path(resolved.linux_path);
  struct stat old {};
  if (stat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return DOS_ACCESS_DENIED;

  std::string name = temporary_template(target);
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  const int fd = mkostemp(buffer.data(), O_CLOEXEC);
  if (fd < 0) return dos_error_from_errno(errno, DOS_PATH_NOT_FOUND);
  name.assign(buffer.data());
  // The new file is the old one's successor: same permissions, and the same
  // owner and group where this user may give them.
  if (fchmod(fd, old.st_mode & 07777) != 0 || (fchown(fd, old.st_uid, old.st_gid) != 0 && errno != EPERM)) {
    close(fd);
    unlink(name.c_str());
    return DOS_ACCESS_DENIED;
  }
  replacement = {fd, name, target};
  return 0;
}

int commit_replacement(Replacement& replacement) {
  close(replacement.handle);
  replacement.handle = NO_FILE_HANDLE;
  if (rename(replacement.temporary.c_str(), replacement.target.c_str()) == 0) return 0;
  unlink(replacement.temporary.c_str());
  return DOS_ACCESS_DENIED;
}

void discard_replacement(Replacement& replacement) {
  if (replacement.handle != NO_FILE_HANDLE) close(replacement.handle);
  replacement.handle = NO_FILE_HANDLE;
  unlink(replacement.temporary.c_str());
}

}  // namespace dos
