#include "mount/fuse_operations.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace qx_mount {
namespace {

// The context is valid only within a FUSE call, and its private_data is what init_folder returned.
HandheldFolder& folder() { return *static_cast<HandheldFolder*>(fuse_get_context()->private_data); }

// The mount is one flat folder: "/NAME" is a file, anything deeper is not.
bool file_name_of(const char* path, std::string& name) {
  // "/A.TXT" gives "A.TXT"; "/" and "/D/A.TXT" are turned down and leave name as it was.
  if (path[0] != '/' || path[1] == 0 || std::strchr(path + 1, '/') != nullptr) return false;
  name = path + 1;
  return true;
}

int refused() { return -EPERM; }

// The mount's own settings that change what it shows (-o uid=, gid=,
// umask=): fuse applies them to every answer of getattr.
const fuse_config* shown_settings = nullptr;

void* init(fuse_conn_info*, fuse_config* config) {
  // The handheld's files carry no inode numbers, and their sizes are only
  // known once fetched: let the kernel ask again rather than guess.
  config->use_ino = 0;
  config->nullpath_ok = 0;
  shown_settings = config;
  return fuse_get_context()->private_data;
}

int getattr(const char* path, struct stat* facts, fuse_file_info* file) {
  std::memset(facts, 0, sizeof *facts);
  if (std::strcmp(path, "/") == 0) {
    facts->st_mode = S_IFDIR | 0755;
    facts->st_nlink = 2;
    return 0;
  }
  if (file != nullptr) {
    if (::fstat(static_cast<int>(file->fh), facts) != 0) return -errno;
    facts->st_mode = S_IFREG | 0644;
    return 0;
  }
  std::string name;
  if (!file_name_of(path, name)) return -ENOENT;
  return folder().attributes(name, *facts);
}

int readdir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags) {
  if (std::strcmp(path, "/") != 0) return -ENOTDIR;
  std::vector<std::string> names;
  if (const int error = folder().names(names); error != 0) return error;
  fill(buffer, ".", nullptr, 0, fuse_fill_dir_flags{});
  fill(buffer, "..", nullptr, 0, fuse_fill_dir_flags{});
  for (const std::string& name : names) fill(buffer, name.c_str(), nullptr, 0, fuse_fill_dir_flags{});
  return 0;
}

int open(const char* path, fuse_file_info* file) {
  std::string name;
  if (!file_name_of(path, name)) return -ENOENT;
  int fd = -1;
  if (const int error = folder().open(name, file->flags, fd); error != 0) return error;
  file->fh = static_cast<std::uint64_t>(fd);
  return 0;
}

int create(const char* path, mode_t, fuse_file_info* file) {
  std::string name;
  if (!file_name_of(path, name)) return -EPERM;  // no folders on the handheld
  int fd = -1;
  if (const int error = folder().create(name, fd); error != 0) return error;
  file->fh = static_cast<std::uint64_t>(fd);
  return 0;
}

int read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* file) {
  const ssize_t got = ::pread(static_cast<int>(file->fh), buffer, size, offset);
  return got < 0 ? -errno : static_cast<int>(got);
}

int write(const char*, const char* buffer, size_t size, off_t offset, fuse_file_info* file) {
  const int fd = static_cast<int>(file->fh);
  const ssize_t put = ::pwrite(fd, buffer, size, offset);
  if (put < 0) return -errno;
  folder().written(fd);
  return static_cast<int>(put);
}

int fsync(const char*, int, fuse_file_info* file) { return folder().sync(static_cast<int>(file->fh)); }

int release(const char*, fuse_file_info* file) {
  folder().release(static_cast<int>(file->fh));
  return 0;
}

// A change of size or times: made through the open file when fuse gives
// one, else by name to the cached copy. Each change answers 0 or -1 with errno.
int change_file(const char* path, fuse_file_info* file, const std::function<int(int fd)>& through_open,
                const std::function<int(const char* cache_path)>& by_name) {
  if (file != nullptr) {
    const int fd = static_cast<int>(file->fh);
    if (through_open(fd) != 0) return -errno;
    folder().written(fd);
    return 0;
  }
  std::string name;
  if (!file_name_of(path, name)) return -ENOENT;
  return folder().change_closed(name, [&by_name](const std::string& cache_path) {
    return by_name(cache_path.c_str()) == 0 ? 0 : -errno;
  });
}

int truncate(const char* path, off_t size, fuse_file_info* file) {
  return change_file(
      path, file, [size](int fd) { return ::ftruncate(fd, size); },
      [size](const char* cache_path) { return ::truncate(cache_path, size); });
}

// The handheld keeps a file's date: the modification time is the one that
// counts.
int utimens(const char* path, const timespec times[2], fuse_file_info* file) {
  return change_file(
      path, file, [times](int fd) { return ::futimens(fd, times); },
      [times](const char* cache_path) { return ::utimensat(AT_FDCWD, cache_path, times, 0); });
}

int unlink(const char*) { return refused(); }
int mkdir(const char*, mode_t) { return refused(); }
int rmdir(const char*) { return refused(); }
int rename(const char*, const char*, unsigned int) { return refused(); }
int symlink(const char*, const char*) { return refused(); }
int link(const char*, const char*) { return refused(); }
// What getattr answers, as fuse shows it.
int shown_attributes(const char* path, struct stat& facts, fuse_file_info* file) {
  if (const int error = getattr(path, &facts, file); error != 0) return error;
  if (shown_settings->set_mode != 0) facts.st_mode = (facts.st_mode & S_IFMT) | (0777 & ~shown_settings->umask);
  if (shown_settings->set_uid != 0) facts.st_uid = shown_settings->uid;
  if (shown_settings->set_gid != 0) facts.st_gid = shown_settings->gid;
  return 0;
}

// Permissions and owners cannot change on the handheld; setting them to
// what is shown changes nothing, and copies that keep them (cp -p, tar x)
// do just that.
int chmod(const char* path, mode_t mode, fuse_file_info* file) {
  struct stat facts {};
  if (const int error = shown_attributes(path, facts, file); error != 0) return error;
  return (mode & 07777) == (facts.st_mode & 07777) ? 0 : refused();
}

int chown(const char* path, uid_t owner, gid_t group, fuse_file_info* file) {
  struct stat facts {};
  if (const int error = shown_attributes(path, facts, file); error != 0) return error;
  const bool same_owner = owner == static_cast<uid_t>(-1) || owner == facts.st_uid;
  const bool same_group = group == static_cast<gid_t>(-1) || group == facts.st_gid;
  return same_owner && same_group ? 0 : refused();
}

// Only the name length is known: 8.3 names.
int statfs(const char*, struct statvfs* facts) {
  std::memset(facts, 0, sizeof *facts);
  facts->f_bsize = 512;
  facts->f_frsize = 512;
  facts->f_namemax = 12;
  return 0;
}
int mknod(const char*, mode_t, dev_t) { return refused(); }

}  // namespace

fuse_operations folder_operations() {
  fuse_operations operations{};
  operations.init = init;
  operations.getattr = getattr;
  operations.readdir = readdir;
  operations.open = open;
  operations.create = create;
  operations.read = read;
  operations.write = write;
  operations.fsync = fsync;
  operations.release = release;
  operations.truncate = truncate;
  operations.utimens = utimens;
  operations.unlink = unlink;
  operations.mkdir = mkdir;
  operations.rmdir = rmdir;
  operations.rename = rename;
  operations.symlink = symlink;
  operations.link = link;
  operations.chmod = chmod;
  operations.chown = chown;
  operations.mknod = mknod;
  operations.statfs = statfs;
  return operations;
}

}  // namespace qx_mount
