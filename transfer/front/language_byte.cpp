// The language lives in the program file: a marker followed by the
// default-language byte, kept in the program's data. Since the program runs
// from that file, the byte in memory is the file's byte.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/dos/dos_path.h"
#include "transfer/console/console_output.h"
#include "transfer/console/messages.h"
#include "transfer/front/language_byte.h"

namespace qx {
namespace {

// volatile keeps the record in the data as written: the marker is found in
// the file only here, and the byte is read from memory at every start.
volatile unsigned char language_record[] = {
    0xB0, 0xDB, 'Q', 'X', '-', 'L', 'A', 'N', 'G', 'U', 'A', 'G', 'E', 0xDB, 0xB0, 0xF0,
    LANG_GERMAN,
};
constexpr std::size_t MARKER_LENGTH = sizeof language_record - 1;

bool read_whole(int fd, std::string& content) {
  char chunk[65536];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    content.append(chunk, static_cast<std::size_t>(n));
  }
}

bool write_whole(int fd, const std::string& content) {
  std::size_t done = 0;
  while (done < content.size()) {
    ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Writes the byte where it lies, so that every name of the file, a hard
// link too, gets it, and the folder's permissions do not matter. A one-byte
// write cannot tear the file.
bool write_in_place(int fd, std::size_t offset, std::uint8_t new_language) {
  const char byte = static_cast<char>(new_language);
  ssize_t n;
  do n = ::pwrite(fd, &byte, 1, static_cast<off_t>(offset));
  while (n < 0 && errno == EINTR);
  return n == 1 && ::fsync(fd) == 0;
}

// A running program cannot be opened for writing: the changed program is
// written beside the old one and renamed into place, which a crash cannot
// leave torn. The new file must be the old one's in owner, group and mode,
// or the old file stays: the rename needs only the folder's permission, and
// must not hand the program to whoever ran it.
bool replace_file(const std::string& target, const struct stat& old, const std::string& content) {
  std::string folder = target.substr(0, target.rfind('/') + 1);
  std::string temporary = folder + ".QX.COM.XXXXXX";
  int fd = ::mkstemp(temporary.data());
  if (fd < 0) return false;
  // The mode after the owner: a change of owner clears the set-ID bits.
  bool written = ::fchown(fd, old.st_uid, old.st_gid) == 0 && ::fchmod(fd, old.st_mode & 07777) == 0 &&
                 write_whole(fd, content) && ::fsync(fd) == 0;
  written = ::close(fd) == 0 && written;
  if (written && ::rename(temporary.c_str(), target.c_str()) == 0) return true;
  ::unlink(temporary.c_str());
  return false;
}

MessageId rewrite_language_byte(std::uint8_t new_language) {
  dos::ResolvedPath where;
  if (dos::resolve_dos_path("QX.COM", where) != 0 || !where.exists) return MSG_LANG_NOT_HERE;
  // A link named QX.COM changes the program it leads to, as writing through
  // it would.
  char* real = ::realpath(where.linux_path.c_str(), nullptr);
  if (real == nullptr) return errno == ENOENT ? MSG_LANG_NOT_HERE : MSG_LANG_PROTECTED;
  std::string target(real);
  std::free(real);

  // Non-blocking, so that a device or FIFO named QX.COM cannot hold QX.
  constexpr int FLAGS = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  int fd = ::open(target.c_str(), O_RDWR | FLAGS);
  const bool busy = fd < 0 && errno == ETXTBSY;
  if (fd < 0) fd = ::open(target.c_str(), O_RDONLY | FLAGS);
  if (fd < 0) return MSG_LANG_PROTECTED;
  struct stat old {};
  std::string content;
  // The user must be allowed to write the program file itself; and for root,
  // whom access() lets write anything, a write bit must be set.
  bool changeable = ::fstat(fd, &old) == 0 && S_ISREG(old.st_mode) && (old.st_mode & 0222) != 0 &&
                    ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0 && read_whole(fd, content);
  std::size_t at = content.find(language_marker());
  changeable = changeable && at != std::string::npos;  // else not this program
  bool written = false;
  if (changeable && !busy) written = write_in_place(fd, at + MARKER_LENGTH, new_language);
  ::close(fd);
  if (!changeable) return MSG_LANG_PROTECTED;
  if (written) return MSG_LANG_INSTALLED;
  content[at + MARKER_LENGTH] = static_cast<char>(new_language);
  return busy && replace_file(target, old, content) ? MSG_LANG_INSTALLED : MSG_LANG_PROTECTED;
}

}  // namespace

std::string language_marker() {
  std::string marker;
  for (std::size_t i = 0; i < MARKER_LENGTH; ++i) marker += static_cast<char>(language_record[i]);
  return marker;
}

std::uint8_t program_file_language() { return language_record[MARKER_LENGTH]; }

void change_language(std::uint8_t new_language) {
  language = new_language;
  print_message(rewrite_language_byte(new_language));
}

}  // namespace qx
