/*
 * Recognises a file by its device and inode rather than its path, so another link or spelling is
 * recognised too. OwnFilesWithheld installs that test in the DOS view for its lifetime.
 */
#include "transfer/protocol/own_files.h"

#include "platform/port/current_port.h"
#include "platform/port/port.h"

namespace qx {
namespace {

bool same_file(const struct stat& file, const struct stat& other) {
  return file.st_dev == other.st_dev && file.st_ino == other.st_ino;
}

}  // namespace

bool is_own_file(const struct stat& file, dos::Access access) {
  struct stat program {};
  // When the program file cannot be examined, only the port check decides.
  if (access == dos::Access::write && stat("/proc/self/exe", &program) == 0 && same_file(file, program)) return true;
  return port::current_port().is_file(file.st_dev, file.st_ino);
}

OwnFilesWithheld::OwnFilesWithheld() { dos::set_withheld_files(is_own_file); }

OwnFilesWithheld::~OwnFilesWithheld() { dos::set_withheld_files(nullptr); }

}  // namespace qx
