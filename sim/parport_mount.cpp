/*
 * Presents a virtual printer port as files in a FUSE mount. serve_parport opens the cable, mounts
 * the folder and runs a loop that takes the kernel's requests one at a time until a stop or an
 * unmount. libfuse turns each request into a call of one of the handlers in port_operations, which
 * reach the shared Served through the FUSE context and pass opens, closes and ioctls on to its
 * PrinterPort. Since no two handlers run at once, that state has no lock.
 */
#include "sim/parport_mount.h"

#include <fuse.h>
#include <fuse_lowlevel.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "sim/failure.h"
#include "sim/printer_port.h"
#include "sim/stop.h"
#include "sim/wire.h"

namespace sim {
namespace {

constexpr const char* PORT_FILE = "/parport0";
constexpr const char* STATE_FILE = "/state";

// Lives on serve_parport's stack and is handed to fuse_new as private data, so it must outlast the
// mount. Each open of the port takes a fresh next_opener, which keeps the claims of two programs
// apart.
struct Served {
  PrinterPort port;
  std::uint64_t next_opener = 1;
};

// Works only inside a handler, where libfuse has set the context.
Served& served() { return *static_cast<Served*>(fuse_get_context()->private_data); }

bool is_port(const char* path) { return std::strcmp(path, PORT_FILE) == 0; }
bool is_state(const char* path) { return std::strcmp(path, STATE_FILE) == 0; }

// The size stays 0 for both files; reads still reach read_file because open_file asks for direct
// I/O.
int get_attributes(const char* path, struct stat* attributes, fuse_file_info*) {
  *attributes = {};
  attributes->st_nlink = 1;
  attributes->st_uid = getuid();
  attributes->st_gid = getgid();
  if (std::strcmp(path, "/") == 0) {
    attributes->st_mode = S_IFDIR | 0755;
    attributes->st_nlink = 2;
  } else if (is_port(path)) {
    attributes->st_mode = S_IFREG | 0660;
  } else if (is_state(path)) {
    attributes->st_mode = S_IFREG | 0444;
  } else {
    return -ENOENT;
  }
  return 0;
}

int read_folder(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags) {
  if (std::strcmp(path, "/") != 0) return -ENOTDIR;
  // The + 1 drops the slash, so "/parport0" is listed as "parport0".
  for (const char* name : {".", "..", PORT_FILE + 1, STATE_FILE + 1}) fill(buffer, name, nullptr, 0, FUSE_FILL_DIR_PLUS);
  return 0;
}

int open_file(const char* path, fuse_file_info* file) {
  file->direct_io = 1;  // no page cache: every read asks again
  // FUSE leaves mode bits unchecked unless the mount asks for it, so 0444 alone would not keep
  // writers out.
  if (is_state(path)) return (file->flags & O_ACCMODE) == O_RDONLY ? 0 : -EACCES;
  if (!is_port(path)) return -ENOENT;
  file->fh = served().next_opener++;
  served().port.open(file->fh);
  return 0;
}

// Called once for each open, after the last copy of its descriptor is closed; this is how a
// program that dies gives up its claim.
int release_file(const char* path, fuse_file_info* file) {
  if (is_port(path)) served().port.close(file->fh);
  return 0;
}

// The port gives no data to read or write: ppdev's read and write move
// bytes in the IEEE 1284 modes, which this port does not negotiate.
int read_file(const char* path, char* buffer, std::size_t size, off_t offset, fuse_file_info*) {
  if (!is_state(path)) return -EINVAL;
  const std::string text = served().port.state_text();
  // With a text of 80 bytes, a read of 4096 at offset 0 gives 80, and the next, at offset 80,
  // gives 0 for end of file.
  if (offset >= static_cast<off_t>(text.size())) return 0;
  const std::size_t length = std::min(size, text.size() - static_cast<std::size_t>(offset));
  std::memcpy(buffer, text.data() + offset, length);
  return static_cast<int>(length);
}

int control(const char* path, unsigned int command, void*, fuse_file_info* file, unsigned int flags, void* data) {
  if (!is_port(path)) return -ENOTTY;
  // A 32-bit program may lay out its arguments differently from this process, so its requests are
  // not interpreted.
  if ((flags & FUSE_IOCTL_COMPAT) != 0) return -ENOSYS;
  return served().port.request(file->fh, command, data);
}

fuse_operations port_operations() {
  fuse_operations operations{};
  operations.getattr = get_attributes;
  operations.readdir = read_folder;
  operations.open = open_file;
  operations.release = release_file;
  operations.read = read_file;
  operations.ioctl = control;
  return operations;
}

struct Unmounted {
  void operator()(fuse* mount) const {
    fuse_unmount(mount);
    fuse_destroy(mount);
  }
};

// One request at a time. The stop signals are blocked except inside the
// wait, so that a stop that comes just before it still ends it.
void serve_requests(fuse_session* session) {
  sigset_t stops;
  sigemptyset(&stops);
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&stops, signal_number);
  sigset_t waiting;
  sigprocmask(SIG_BLOCK, &stops, &waiting);
  fuse_buf buffer{};
  pollfd device{fuse_session_fd(session), POLLIN, 0};
  try {
    while (!fuse_session_exited(session)) {
      throw_if_stopped();
      // A stop signal makes ppoll fail, and the loop goes round to throw_if_stopped.
      if (ppoll(&device, 1, nullptr, &waiting) < 0) continue;
      const int received = fuse_session_receive_buf(session, &buffer);
      if (received == -EINTR || received == -EAGAIN) continue;
      if (received <= 0) break;  // unmounted from outside
      fuse_session_process_buf(session, &buffer);
    }
  } catch (const Stopped&) {
    std::free(buffer.mem);
    sigprocmask(SIG_SETMASK, &waiting, nullptr);
    throw;
  }
  std::free(buffer.mem);
  sigprocmask(SIG_SETMASK, &waiting, nullptr);
}

}  // namespace

void serve_parport(const std::string& folder, const std::string& cable) {
  // The PC end of the cable, left at idle when the stand-in goes.
  CableEnd pc_end(true);
  pc_end.open(cable);
  // Declared before mount, so that on every way out the file system is unmounted before the port
  // and the cable end are destroyed.
  Served state{PrinterPort(pc_end.bytes())};
  const fuse_operations operations = port_operations();
  char program[] = "corvantix-sim";
  char* arguments[] = {program, nullptr};
  fuse_args args = FUSE_ARGS_INIT(1, arguments);
  std::unique_ptr<fuse, Unmounted> mount;
  fuse* made = fuse_new(&args, &operations, sizeof operations, &state);
  fuse_opt_free_args(&args);  // fuse_new may have added to them
  if (made == nullptr) throw Failure("cannot start a FUSE file system for " + folder);
  if (fuse_mount(made, folder.c_str()) != 0) {
    fuse_destroy(made);
    throw Failure("cannot mount the port at " + folder + " (is /dev/fuse there, and fusermount3?)");
  }
  // Only a mount that succeeded gets the unmounting deleter.
  mount.reset(made);
  serve_requests(fuse_get_session(made));
}

}  // namespace sim
