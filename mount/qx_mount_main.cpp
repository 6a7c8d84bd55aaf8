// qx-mount: one folder of the handheld, in server mode at the other end of
// the link, as a folder of the PC.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include <fuse_lowlevel.h>

#include "mount/cache_folder.h"
#include "mount/catch_up_worker.h"
#include "mount/fuse_operations.h"
#include "mount/handheld_folder.h"
#include "mount/handheld_link.h"
#include "platform/dos/clock.h"
#include "platform/dos/cp437.h"
#include "platform/dos/standard_descriptors.h"
#include "platform/dos/standard_options.h"
#include "platform/port/current_port.h"
#include "platform/port/port.h"
#include "platform/port/port_error.h"
#include "platform/port/port_selection.h"

namespace {

constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;
// Seconds a limit may take: a day is longer than any exchange waits.
constexpr unsigned long MAX_SECONDS = 86400;

constexpr const char* USAGE =
    "Usage: qx-mount [options] MOUNTPOINT\n"
    "Shows one folder of the handheld, in server mode at the other end of the\n"
    "link, as the folder MOUNTPOINT. The port comes from QX_PORT as for qx.\n"
    "Unmount with fusermount3 -u MOUNTPOINT, or SIGINT or SIGTERM.\n"
    "\n"
    "  --folder=DIR              the handheld folder to show, such as A:\\DOCS\n"
    "                            (default: the handheld's current folder)\n"
    "  --listing-timeout=SECONDS how long a listing is kept (default 5)\n"
    "  --connection-limit=SECONDS how long a call waits for the handheld, and\n"
    "                            for its turn, before it fails (default 10)\n"
    "  -f                        stay in the foreground, failures on standard error\n"
    "  -d                        the foreground, with every FUSE call shown\n"
    "  -s                        one call at a time (then none can be interrupted)\n"
    "  -o OPTION[,OPTION...]     FUSE mount options, among them:\n"
    "       allow_other          other users may use the mount too\n"
    "       default_permissions  the kernel checks the permissions shown\n"
    "       uid=N, gid=N         the owner and group shown\n"
    "       umask=M              the permissions shown: 0777 less M\n"
    "       auto_unmount         unmount when qx-mount ends, even by SIGKILL\n"
    "       ro                   read only\n"
    "  -h, --help                show this text\n"
    "  -V, --version             show the version\n";

// Each given value is fuse_opt_parse's copy, for the caller to free.
struct Options {
  char* folder = nullptr;
  char* listing_timeout = nullptr;
  char* connection_limit = nullptr;
};

const fuse_opt OPTION_TEMPLATES[] = {
    {"--folder=%s", offsetof(Options, folder), 0},
    {"--listing-timeout=%s", offsetof(Options, listing_timeout), 0},
    {"--connection-limit=%s", offsetof(Options, connection_limit), 0},
    FUSE_OPT_END,
};

// Whole seconds from smallest to MAX_SECONDS; given is null when the option
// was not given (then fallback).
bool parse_seconds(const char* given, unsigned long smallest, unsigned long fallback, unsigned long& seconds) {
  if (given == nullptr) {
    seconds = fallback;
    return true;
  }
  if (given[0] < '0' || given[0] > '9') return false;
  char* end = nullptr;
  errno = 0;
  seconds = std::strtoul(given, &end, 10);
  return errno == 0 && *end == 0 && seconds >= smallest && seconds <= MAX_SECONDS;
}

// Whether the FUSE loop serves calls: only there has a call a caller that
// may be gone (set before the loop's threads start).
bool serving_calls = false;

bool caller_gone() { return serving_calls && fuse_interrupted() != 0; }

// A stop signal ends the loop with its number: an ordinary end.
bool ended_well(int loop_result) {
  return loop_result == 0 || loop_result == SIGINT || loop_result == SIGTERM || loop_result == SIGHUP;
}

// The handheld's folder as a DOS path: "/" may stand for "\".
std::string handheld_folder(const char* given) {
  // Converting first leaves one byte per character, so the loop below can replace bytes freely:
  // A:/DOCS becomes A:\DOCS. Without --folder the result is empty.
  std::string folder = given != nullptr ? dos::utf8_to_cp437(given) : std::string();
  for (char& ch : folder) {
    if (ch == '/') ch = '\\';
  }
  return folder;
}

// In the background the program forks first, and the child does all the
// work: it holds the port (a lock is its process's own) and tells the waiting
// parent with one byte how the start went, which the parent exits with.
class Start {
 public:
  explicit Start(bool foreground) : foreground_(foreground) {}
  // In the parent: the child's exit code for the start; in the child (and
  // in the foreground): -1.
  int fork_unless_foreground() {
    if (foreground_) return -1;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return fail_here("pipe");
    const pid_t child = ::fork();
    if (child < 0) return fail_here("fork");
    if (child == 0) {
      ::close(ends[0]);
      to_parent_ = ends[1];
      return -1;
    }
    ::close(ends[1]);
    unsigned char code = EXIT_FAILED;  // a child that ended without a word
    while (::read(ends[0], &code, 1) < 0 && errno == EINTR) {
    }
    return code;
  }
  // The start failed with code (after its line on standard error).
  int failed(int code) {
    tell(code);
    return code;
  }
  // Mounted: the background leaves the terminal and the working folder.
  void mounted() {
    if (foreground_) return;
    ::setsid();
    if (::chdir("/") != 0) {
      // "/" is always there; the mount works wherever it stands.
    }
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
      for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
      if (null > 2) ::close(null);
    }
    tell(0);
  }

 private:
  int fail_here(const char* what) {
    std::perror((std::string("qx-mount: ") + what).c_str());
    return EXIT_FAILED;
  }
  void tell(int code) {
    if (to_parent_ < 0) return;
    const auto byte = static_cast<unsigned char>(code);
    while (::write(to_parent_, &byte, 1) < 0 && errno == EINTR) {
    }
    ::close(to_parent_);
    to_parent_ = -1;
  }

  bool foreground_;
  int to_parent_ = -1;
};

// Mounts, serves until unmounted or stopped by a signal, and unmounts. The
// exit code.
int serve_mount(fuse_args& args, const fuse_cmdline_opts& command, qx_mount::HandheldFolder& folder, Start& start) {
  const fuse_operations operations = qx_mount::folder_operations();
  fuse* mount = fuse_new(&args, &operations, sizeof operations, &folder);
  if (mount == nullptr) return start.failed(EXIT_USAGE);
  int result = EXIT_FAILED;
  if (fuse_mount(mount, command.mountpoint) == 0) {
    fuse_session* session = fuse_get_session(mount);
    if (fuse_set_signal_handlers(session) == 0) {
      start.mounted();
      serving_calls = true;
      fuse_loop_config* loop = fuse_loop_cfg_create();
      fuse_loop_cfg_set_max_threads(loop, command.max_threads);
      fuse_loop_cfg_set_clone_fd(loop, static_cast<unsigned>(command.clone_fd));
      const int loop_result = command.singlethread ? fuse_loop(mount) : fuse_loop_mt(mount, loop);
      fuse_loop_cfg_destroy(loop);
      fuse_remove_signal_handlers(session);
      result = ended_well(loop_result) ? 0 : EXIT_FAILED;
    }
    fuse_unmount(mount);
  }
  fuse_destroy(mount);
  return start.failed(result);
}

// Everything after the command line: the port, the cache, the folder, the
// mount. The exit code.
int run(fuse_args& args, const fuse_cmdline_opts& command, const Options& options, unsigned long listing_timeout,
        unsigned long connection_limit, Start& start) {
  std::unique_ptr<port::Port> port;
  try {
    const char* selection = std::getenv("QX_PORT");
    port = port::open_port(selection != nullptr ? selection : "");
  } catch (const port::PortError& error) {
    std::cerr << error.what() << '\n';
    return start.failed(EXIT_USAGE);
  }
  port::set_port(port.get());
  std::unique_ptr<qx_mount::RunCache> cache;
  try {
    cache = std::make_unique<qx_mount::RunCache>(qx_mount::user_cache_folder());
  } catch (const qx_mount::CacheFailure& failure) {
    std::cerr << failure.what() << '\n';
    return start.failed(EXIT_FAILED);
  }
  qx_mount::FolderSettings settings;
  settings.handheld_folder = handheld_folder(options.folder);
  settings.listing_lifetime = std::chrono::seconds(listing_timeout);
  settings.connection_limit = std::chrono::seconds(connection_limit);
  settings.cache_dir = cache->path();
  if (command.foreground != 0) {
    settings.tell_failure = [](const std::string& line) { std::cerr << "qx-mount: " << line << '\n'; };
  }
  qx_mount::CatchUpWorker* catching_up = nullptr;
  qx_mount::HandheldLink link(static_cast<std::uint32_t>(static_cast<double>(connection_limit) * dos::TICKS_PER_SECOND),
                              caller_gone, [&catching_up] { catching_up->wake(); });
  qx_mount::HandheldFolder folder(settings, link);
  qx_mount::CatchUpWorker worker([&folder] { folder.catch_up(); });
  catching_up = &worker;
  if (options.folder != nullptr) {
    std::vector<std::string> names;
    if (folder.names(names) == -ENOENT) {
      std::cerr << "qx-mount: the handheld has no folder " << options.folder << '\n';
      return start.failed(EXIT_FAILED);
    }
  }
  const int result = serve_mount(args, command, folder, start);
  port::set_port(nullptr);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  dos::open_closed_standard_descriptors();
  // A caller gone never ends the mount, and a cache file at its size limit
  // fails its write rather than killing the program.
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  const dos::StandardOption asked = dos::standard_option(argc, argv);
  if (asked == dos::StandardOption::version || (argc == 2 && std::strcmp(argv[1], "-V") == 0)) {
    dos::print_version("qx-mount");
    return 0;
  }
  if (asked == dos::StandardOption::help) {
    std::fputs(USAGE, stdout);
    return 0;
  }
  fuse_args args = FUSE_ARGS_INIT(argc, argv);
  Options options;
  fuse_cmdline_opts command{};
  unsigned long listing_timeout = 0;
  unsigned long connection_limit = 0;
  int result = EXIT_USAGE;
  if (fuse_opt_parse(&args, &options, OPTION_TEMPLATES, nullptr) != 0 || fuse_parse_cmdline(&args, &command) != 0) {
    // fuse told what was wrong.
  } else if (command.show_help) {
    std::fputs(USAGE, stdout);
    result = 0;
  } else if (!parse_seconds(options.listing_timeout, 0, 5, listing_timeout)) {
    std::fputs("qx-mount: --listing-timeout takes whole seconds from 0 to 86400\n", stderr);
  } else if (!parse_seconds(options.connection_limit, 1, 10, connection_limit)) {
    std::fputs("qx-mount: --connection-limit takes whole seconds from 1 to 86400\n", stderr);
  } else if (command.mountpoint == nullptr) {
    std::fputs("qx-mount: no MOUNTPOINT given (qx-mount --help tells more)\n", stderr);
  } else {
    Start start(command.foreground != 0);
    result = start.fork_unless_foreground();
    if (result < 0) result = run(args, command, options, listing_timeout, connection_limit, start);
  }
  for (char* given : {options.folder, options.listing_timeout, options.connection_limit}) std::free(given);
  std::free(command.mountpoint);
  fuse_opt_free_args(&args);
  return result;
}
