#pragma once
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

// A real directory under /tmp for one test, removed with all it holds after.
// Its name is a valid 8.3 name in capitals, QX and six hex digits, so that its
// DOS name is the name itself: a short name of the kind QX-DOS~1 would change
// as other tests make and remove their directories beside it.
namespace test_support {

class ScratchDir {
 public:
  ScratchDir() {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
      char name[32];
      std::snprintf(name, sizeof name, "/tmp/QX%06X", static_cast<unsigned>(random() & 0xFFFFFFu));
      if (::mkdir(name, 0700) == 0) {
        path_ = name;
        return;
      }
      if (errno != EEXIST) break;
    }
    throw std::runtime_error("cannot make a scratch directory in /tmp");
  }
  ~ScratchDir() {
    nftw(path_.c_str(), [](const char* path, const struct stat*, int, FTW*) { return ::remove(path); }, 16,
         FTW_DEPTH | FTW_PHYS);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

  void file(std::string_view name, std::string_view content = "", mode_t mode = 0644) const {
    const std::string path = *this / name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ::write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size()) ||
        ::fchmod(fd, mode) != 0 || ::close(fd) != 0) {
      throw std::runtime_error("cannot make " + path);
    }
  }
  void dir(std::string_view name) const {
    if (::mkdir((*this / name).c_str(), 0755) != 0) throw std::runtime_error("cannot make directory");
  }
  void symlink(std::string_view target, std::string_view name) const {
    if (::symlink(std::string(target).c_str(), (*this / name).c_str()) != 0) throw std::runtime_error("symlink");
  }

 private:
  std::string path_;
};

// The current directory for the length of a test.
class InDirectory {
 public:
  explicit InDirectory(const std::string& dir) {
    char* old = getcwd(nullptr, 0);
    if (old == nullptr) throw std::runtime_error("getcwd failed");
    previous_ = old;
    std::free(old);
    if (chdir(dir.c_str()) != 0) throw std::runtime_error("chdir failed");
  }
  ~InDirectory() { static_cast<void>(chdir(previous_.c_str())); }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  std::string previous_;
};

// A Linux path written the DOS way, with a drive.
inline std::string dos_path_of(std::string_view linux_path) {
  std::string out = "C:";
  for (const char ch : linux_path) out += ch == '/' ? '\\' : ch;
  return out;
}

}  // namespace test_support
