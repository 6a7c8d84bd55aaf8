// qx-mount: one folder of the handheld, in server mode at the other end of
// the link, as a folder of the PC.
#include <stdlib.h>
#include <unistd.h>

#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <random>
#include <string>

#include <fuse_lowlevel.h>

#include "mount/fuse_operations.h"
#include "mount/handheld_folder.h"
#include "mount/handheld_link.h"
#include "platform/dos/clock.h"
#include "platform/dos/cp437.h"
#include "platform/dos/standard_descriptors.h"
#include "platform/dos/standard_options.h"
#include "platform/port/port.h"
#include "platform/port/port_error.h"
#include "platform/port/port_selection.h"

namespace {

// For a command line, port selection or FUSE option that cannot be used; failures after that stage
// exit with 1.
constexpr int EXIT_USAGE = 2;

constexpr const char* USAGE =
    "Usage: qx-mount [options] MOUNTPOINT\n"
    "Shows one folder of the handheld, in server mode at the other end of the\n"
    "link, as the folder MOUNTPOINT. The port comes from QX_PORT as for qx.\n"
    "Unmount with fusermount3 -u MOUNTPOINT, or SIGINT or SIGTERM.\n"
    "\n"
    "  --folder=DIR              the handheld folder to show, such as A:\\DOCS\n"
    "                            (default: the handheld's current folder)\n"
    "  --listing-timeout=SECONDS how long a listing is kept (default 5)\n"
    "  --connection-limit=SECONDS how long to wait for the handheld before a\n"
    "                            call fails with EIO (default 10)\n"
    "  -f                        stay in the foreground, failures on standard error\n"
    "  -o OPTIONS                FUSE mount options\n"
    "  -h, --help                show this text\n"
    "      --version             show the version\n";

// fuse_opt_parse writes straight into these fields, so an option left out keeps its default. The
// numbers 5 and 10 are repeated in USAGE and must change together with it.
struct Options {
  char* folder = nullptr;
  unsigned listing_timeout = 5;
  unsigned connection_limit = 10;
};

const fuse_opt OPTION_TEMPLATES[] = {
    {"--folder=%s", offsetof(Options, folder), 0},
    {"--listing-timeout=%u", offsetof(Options, listing_timeout), 0},
    {"--connection-limit=%u", offsetof(Options, connection_limit), 0},
    FUSE_OPT_END,
};

// A stop signal ends the loop with its number: an ordinary end.
bool ended_well(int loop_result) {
  return loop_result == 0 || loop_result == SIGINT || loop_result == SIGTERM || loop_result == SIGHUP;
}

// Mounts, goes to the background unless told not to, serves until unmounted
// or stopped by a signal, and unmounts. The exit code.
int serve_mount(fuse_args& args, const fuse_cmdline_opts& command, qx_mount::HandheldFolder& folder) {
  const fuse_operations operations = qx_mount::folder_operations();
  fuse* mount = fuse_new(&args, &operations, sizeof operations, &folder);
  // Both parsers have taken their own options by now, so what fuse_new refuses is an option left
  // over in args.
  if (mount == nullptr) return EXIT_USAGE;
  // Stands for every failure from here on: mounting, going to the background or installing the
  // signal handlers.
  int result = 1;
  if (fuse_mount(mount, command.mountpoint) == 0) {
    fuse_session* session = fuse_get_session(mount);
    // The order counts: mounting comes first, so that its failure still reaches the shell as an
    // exit code, and the loop comes last, because threads started before the fork would not exist
    // in the background process. The parent leaves inside fuse_daemonize, so the cleanup below and
    // in main runs only in the process that serves.
    if (fuse_daemonize(command.foreground) == 0 && fuse_set_signal_handlers(session) == 0) {
      fuse_loop_config* loop = fuse_loop_cfg_create();
      fuse_loop_cfg_set_max_threads(loop, command.max_threads);
      fuse_loop_cfg_set_clone_fd(loop, static_cast<unsigned>(command.clone_fd));
      const int loop_result = command.singlethread ? fuse_loop(mount) : fuse_loop_mt(mount, loop);
      fuse_loop_cfg_destroy(loop);
      fuse_remove_signal_handlers(session);
      result = ended_well(loop_result) ? 0 : 1;
    }
    // Also reached when the loop never ran, since the mount already exists by then.
    fuse_unmount(mount);
  }
  fuse_destroy(mount);
  return result;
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

// The cache folder: under $XDG_CACHE_HOME when that is a plain ASCII path
// (the protocol's PC names are code page 437 DOS paths), else a temporary
// one. Its own name is a valid 8.3 name in capitals, so that its DOS name is
// the name itself.
std::string make_cache_dir() {
  std::string base = "/tmp";
  const char* cache_home = std::getenv("XDG_CACHE_HOME");
  // The conversion leaves only ASCII text unchanged: a two-byte letter shrinks to one byte and an
  // invalid byte becomes "_", so either makes the comparison fail. The path must also be absolute,
  // because fuse_daemonize changes the current folder.
  if (cache_home != nullptr && cache_home[0] == '/' && std::strlen(cache_home) < 100 &&
      dos::utf8_to_cp437(cache_home) == cache_home && std::filesystem::is_directory(cache_home)) {
    base = cache_home;
  }
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[16];
    // The mask keeps the number to six digits, as %06X sets only a minimum width. 0xABC gives
    // /QM000ABC, whose eight characters after the slash just fill the base of an 8.3 name.
    std::snprintf(name, sizeof name, "/QM%06X", static_cast<unsigned>(random() & 0xFFFFFFu));
    const std::string path = base + name;
    // mkdir fails on a name already taken, so a returned folder is new and belongs to this process
    // alone. Only such a clash is worth another draw; any other error would come back each time,
    // and the empty result tells main to give up.
    if (::mkdir(path.c_str(), 0700) == 0) return path;
    if (errno != EEXIST) break;
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  // Has to precede every open: a file opened while descriptor 0, 1 or 2 is closed would be given
  // that number and receive whatever is printed there.
  dos::open_closed_standard_descriptors();
  const dos::StandardOption asked = dos::standard_option(argc, argv);
  if (asked == dos::StandardOption::version) {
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
  // The first pass takes the options of OPTION_TEMPLATES and leaves the rest in args; the second
  // takes the mount point and the general FUSE flags. What still remains goes to fuse_new.
  if (fuse_opt_parse(&args, &options, OPTION_TEMPLATES, nullptr) != 0 || fuse_parse_cmdline(&args, &command) != 0) {
    return EXIT_USAGE;
  }
  if (command.show_help) {
    std::fputs(USAGE, stdout);
    return 0;
  }
  if (command.mountpoint == nullptr) {
    std::fputs("qx-mount: no MOUNTPOINT given (qx-mount --help tells more)\n", stderr);
    return EXIT_USAGE;
  }

  std::unique_ptr<port::Port> port;
  try {
    const char* selection = std::getenv("QX_PORT");
    port = port::open_port(selection != nullptr ? selection : "");
  } catch (const port::PortError& error) {
    std::cerr << error.what() << '\n';
    return EXIT_USAGE;
  }
  // Only a plain pointer is handed over; main keeps ownership, and so withdraws it again before
  // port is destroyed.
  port::set_port(port.get());

  const std::string cache_dir = make_cache_dir();
  if (cache_dir.empty()) {
    std::perror("qx-mount: cache folder");
    return 1;
  }
  qx_mount::FolderSettings settings;
  settings.handheld_folder = handheld_folder(options.folder);
  settings.listing_lifetime = std::chrono::seconds(options.listing_timeout);
  settings.cache_dir = cache_dir;
  // In the background standard error leads nowhere, so tell_failure is then left unset.
  if (command.foreground != 0) {
    settings.tell_failure = [](const std::string& line) { std::cerr << "qx-mount: " << line << '\n'; };
  }
  // The limit is counted in clock ticks and the cast drops the fraction: 10 seconds are 182.065
  // ticks, passed on as 182.
  qx_mount::HandheldLink link(static_cast<std::uint32_t>(options.connection_limit * dos::TICKS_PER_SECOND));
  qx_mount::HandheldFolder folder(settings, link);
  const int result = serve_mount(args, command, folder);
  // Waits until serve_mount has returned, when no request can need a cached file any more.
  std::filesystem::remove_all(cache_dir);
  std::free(command.mountpoint);
  fuse_opt_free_args(&args);
  port::set_port(nullptr);
  return result;
}
