/*
 * Turns the command line and the value of QX_PORT into one Options record. The record is first
 * reset and given the cable from QX_PORT, then Parser walks the arguments once from left to right
 * and writes over it, so the command line wins. The first argument that is not an option sets the
 * mode, and the mode decides where later ones go. Rules that join several settings are tested
 * after the last argument, which lets options stand before or after the mode. A wrong argument
 * throws Failure with a one-line message and leaves the record half filled, so it must not be used
 * then.
 */
#include "sim/options.h"

#include <charconv>
#include <string_view>

#include "sim/failure.h"

namespace sim {
namespace {

// Accepts a text only when all of it is one number in the range of Number: for a 16-bit unsigned
// type "65535" passes, while "65536", "-1", "+5", " 5" and "12x" are refused. The last of these
// has already stored 12 in value, so callers throw on false instead of going on.
template <typename Number>
bool parse_number(std::string_view text, Number& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size() && !text.empty();
}

// Fractions such as "1.5" are taken. The comparison also turns away "nan", which from_chars reads
// as a valid double but which is not >= 0.
bool parse_seconds(std::string_view text, double& seconds) {
  return parse_number(text, seconds) && seconds >= 0;
}

// The path of a cable given as QX_PORT=cable:PATH or cable-peer:PATH.
std::string cable_from_port(const char* qx_port) {
  // An empty result means that QX_PORT names no cable; check() then asks for one unless --cable
  // has supplied it.
  if (qx_port == nullptr) return {};
  const std::string_view value = qx_port;
  // "cable:/tmp/link" and "cable-peer:/tmp/link" both give "/tmp/link": the prefix does not choose
  // an end here, since that is left to --pc-end. The order of the two does not matter, because
  // "cable-peer:" has a "-" where "cable:" has its colon. A device path matches neither and gives
  // an empty result.
  for (const std::string_view prefix : {"cable:", "cable-peer:"}) {
    if (value.substr(0, prefix.size()) == prefix) return std::string(value.substr(prefix.size()));
  }
  return {};
}

// Good for one run() only, as mode_given_ and the record are not reset between runs. It keeps
// references to both constructor arguments, which must outlive it.
class Parser {
 public:
  Parser(const std::vector<std::string>& arguments, Options& options)
      : arguments_(arguments), options_(options) {}

  void run() {
    if (arguments_.empty()) throw Failure("no mode given (serve, request, loopback or parport)");
    // The position is a member because value_of moves it on when an option's value is the next
    // argument.
    for (index_ = 0; index_ < arguments_.size(); ++index_) {
      const std::string& argument = arguments_[index_];
      // Help returns without check(), so it works with no cable or folder given. A wrong argument
      // before it still throws, and after an option that is waiting for its value, as in "--cable
      // --help", it is taken as that value.
      if (argument == "--help" || argument == "-h") {
        options_.mode = Mode::help;
        return;
      }
      // Only words with something after "--" are options. A bare "--" or a short form such as "-v"
      // goes to positional(), where in first place it is refused as an unknown mode.
      if (argument.size() > 2 && argument.substr(0, 2) == "--") {
        option(argument);
      } else {
        positional(argument);
      }
    }
    return check();
  }

 private:
  void positional(const std::string& argument) {
    // The mode is fixed by the first positional argument, so "serve serve" serves a folder named
    // serve.
    if (!mode_given_) {
      mode_given_ = true;
      if (argument == "serve") options_.mode = Mode::serve;
      else if (argument == "request") options_.mode = Mode::request;
      else if (argument == "loopback") options_.mode = Mode::loopback;
      else if (argument == "parport") options_.mode = Mode::parport;
      else throw Failure("unknown mode " + argument + " (serve, request, loopback or parport)");
      return;
    }
    if (options_.mode == Mode::loopback) throw Failure("loopback takes no " + argument);
    if (options_.mode == Mode::parport) {
      // A folder already stored is the sign that one was given, so no separate count is kept.
      if (!options_.port_folder.empty()) throw Failure("parport takes one folder");
      options_.port_folder = argument;
      return;
    }
    if (options_.mode == Mode::serve) {
      if (!options_.drive.empty()) throw Failure("serve takes one folder");
      options_.drive = argument;
    } else {
      // Only request mode gets here. Each argument is one whole request, such as "fetch NAME to
      // FILE", kept as text in the order given and not examined at this point.
      options_.requests.push_back(argument);
    }
  }

  // The value of an option: after "=" or the next argument.
  bool value_of(const std::string& argument, std::string& name, std::string& value) {
    // The split is at the first "=", so a value may hold more of them: "--fault=stall,block=2"
    // gives the name "--fault" and the value "stall,block=2". "--cable=" counts as a value that is
    // empty.
    const auto equals = argument.find('=');
    if (equals != std::string::npos) {
      name = argument.substr(0, equals);
      value = argument.substr(equals + 1);
      return true;
    }
    name = argument;
    if (index_ + 1 >= arguments_.size()) return false;
    // Moving the index on keeps run() from treating the value as an argument of its own. The value
    // is taken whatever it looks like, even when it starts with "--".
    value = arguments_[++index_];
    return true;
  }

  void option(const std::string& argument) {
    // The options without a value are compared as whole words before any value is looked for;
    // otherwise they would swallow the next argument. A form such as "--once=1" therefore matches
    // none of them and ends as an unknown option.
    if (argument == "--refuse-store") {
      options_.refuse_store = true;
      return;
    }
    if (argument == "--endless-fetch") {
      options_.endless_fetch = true;
      return;
    }
    if (argument == "--once") {
      // This is the same field that --requests sets, so of the two the later one on the command
      // line counts.
      options_.request_limit = 1;
      return;
    }
    if (argument == "--pc-end") {
      options_.pc_end = true;
      return;
    }
    if (argument == "--verbose") {
      options_.verbose = true;
      return;
    }
    std::string name;
    std::string value;
    if (!value_of(argument, name, value)) throw Failure(argument + " needs a value");
    if (name == "--cable") {
      // Replaces the path that parse_options took from QX_PORT.
      options_.cable = value;
    } else if (name == "--block-size") {
      // Zero is let through on purpose: the help text offers it as a way to play a faulty
      // handheld.
      if (!parse_number(value, options_.block_size)) throw Failure("--block-size takes 0 to 65535");
    } else if (name == "--turnaround") {
      if (!parse_number(value, options_.turnaround_ticks)) throw Failure("--turnaround takes a number of ticks");
    } else if (name == "--edge-delay") {
      if (!parse_number(value, options_.edge_delay_ms)) throw Failure("--edge-delay takes a number of milliseconds");
    } else if (name == "--give-up") {
      if (!parse_seconds(value, options_.give_up_seconds)) throw Failure("--give-up takes seconds");
    } else if (name == "--start-delay") {
      if (!parse_seconds(value, options_.start_delay_seconds)) throw Failure("--start-delay takes seconds");
    } else if (name == "--requests") {
      std::uint64_t limit = 0;
      // Zero is refused because a limit stands for at least one request; to serve without limit
      // the option is left out.
      if (!parse_number(value, limit) || limit == 0) throw Failure("--requests takes a number from 1");
      options_.request_limit = limit;
    } else if (name == "--stuck") {
      if (value == "select") options_.stuck = StuckLine::select;
      else if (value == "paper-end") options_.stuck = StuckLine::paper_end;
      else throw Failure("--stuck takes select or paper-end");
    } else if (name == "--fault") {
      FaultSetting fault_setting;
      try {
        parse_fault(value, fault_setting);
      } catch (const Failure& failure) {
        // The message from parse_fault tells only what is wrong, so the option and its text are
        // put in front to show which of several --fault options is meant.
        throw Failure("--fault " + value + ": " + failure.what());
      }
      // Faults add up, one entry for each --fault, whereas repeating an option such as --cable
      // replaces the earlier value.
      options_.faults.push_back(fault_setting);
    } else {
      throw Failure("unknown option " + name);
    }
  }

  // Tests what no single argument can show. Options without a test here, such as --fault or
  // --give-up, are accepted in each mode.
  void check() const {
    // Each mode except help needs a cable. A QX_PORT of "cable:" with nothing after it also ends
    // here, as its path is empty.
    if (options_.cable.empty()) throw Failure("no cable given (--cable PATH or QX_PORT=cable:PATH)");
    if (options_.mode == Mode::serve) {
      if (options_.drive.empty()) throw Failure("serve needs the folder that is the handheld's drive");
    } else if (options_.refuse_store || options_.endless_fetch || options_.request_limit) {
      throw Failure("--refuse-store, --endless-fetch, --requests and --once are options of serve");
    }
    if (options_.mode == Mode::parport && options_.port_folder.empty()) {
      throw Failure("parport needs the folder to mount the port at");
    }
    if (options_.stuck != StuckLine::none && options_.mode != Mode::loopback) {
      throw Failure("--stuck is an option of loopback");
    }
  }

  const std::vector<std::string>& arguments_;
  Options& options_;
  std::size_t index_ = 0;
  bool mode_given_ = false;
};

}  // namespace

void parse_options(const std::vector<std::string>& arguments, const char* qx_port,
                          Options& options) {
  // A record used before would otherwise keep its old requests and faults, since the parser
  // appends to those lists.
  options = Options{};
  // Must come before the parser runs, or the environment would override --cable.
  options.cable = cable_from_port(qx_port);
  Parser(arguments, options).run();
}

// A raw string, so the backslashes in DOS paths stand as they are; a closing parenthesis directly
// followed by a double quote would end it early. Its numbers are typed by hand and must follow the
// code: the 9 ticks named for stall match EDGE_TIMEOUT_TICKS, and its default of 20 matches
// stall_ticks in FaultSetting.
const char* const HELP_TEXT = R"(Usage: corvantix-sim serve DIR [options]
       corvantix-sim request [options] [REQUEST...]
       corvantix-sim loopback [--cable PATH] [--stuck LINE]
       corvantix-sim parport DIR [--cable PATH]

The simulated Corvantix handheld at the handheld end of a virtual cable.

serve DIR
  Answers the PC's fetch, store and list requests (QX /t, /r, /l) from the
  folder DIR, the handheld's drive. Its names are 8.3 names in upper case;
  DOS paths in requests ("A:\DOCS\X.TXT") map into DIR, the drive letter
  being ignored; names that are not valid 8.3 names are refused. Files keep
  the dates and times they came with. A store of an existing file asks the
  PC whether to overwrite; a listing gives the matching names, sorted, and a
  directory that does not exist as "path not found". One line on standard
  output per request. Serves until SIGTERM or SIGINT, or --requests.

request [REQUEST...]
  Drives QX in server mode (QX /s) with requests, one per argument or, when
  none is given, one per line of standard input (blank lines and lines
  starting with # are skipped):
    fetch NAME [to FILE] [bs=N]      fetch NAME from the PC into FILE
                                     (default: NAME's last part, here)
    store FILE [as NAME] [yes|no] [bs=N]
                                     store FILE on the PC as NAME (default:
                                     FILE's name); yes or no answers the
                                     question to overwrite (default no)
    list PATTERN [bs=N]              list the PC's files that match PATTERN
    code N [bs=N]                    send a request with code N (decimal or
                                     0x..), one QX does not serve
    quit                             end QX's server mode
  bs=N gives the request's block size (default --block-size). One line on
  standard output per request.

loopback
  Plays a loopback plug instead of the handheld, for qx-portcheck --loopback:
  Select follows the PC's D0 and Paper End its D1, until SIGTERM or SIGINT.

parport DIR
  Stands in for a real printer port at the PC's end of the cable: mounts at
  the folder DIR (FUSE) a file parport0 that answers the ppdev requests of a
  printer port, for QX_PORT=DIR/parport0. Its data register drives the PC's
  D0 and D1, its status register shows Select and Paper End from the cable
  beside the levels of an idle printer; the data lines reach the cable only
  in compatibility mode, driven forward. A second claim while the port is
  claimed gets EBUSY. The file DIR/state tells whether the port is claimed,
  how the last claim ended (released, or closed without release) and the
  level of the PC's clock line. Unmounts on SIGTERM or SIGINT.

Options:
  --cable PATH        the cable file (default from QX_PORT=cable:PATH or
                      cable-peer:PATH); created with idle levels if absent
  --pc-end            use the PC's end of the cable instead (the status lines
                      read, D0 and D1 written), so that one simulator can
                      serve another
  --block-size N      the handheld's block size, 0 to 65535 (default 28672;
                      0 is a fault: the exchange ends after the reply)
  --turnaround TICKS  wait before an edge that follows a byte received
                      (default 2 ticks; 0 for none)
  --edge-delay MS     a slow handheld: make each edge, a lead or a follow,
                      about MS milliseconds late (rounded up to whole ticks;
                      default 0); up to about 380 every byte passes,
                      slowly, from about 500 the PC's edge timeout cuts
                      each byte off
  --give-up SECONDS   give up on a block after this long (default 30); serve
                      then waits for the next request
  --start-delay SECONDS
                      start late: touch the cable only after this long
  --refuse-store      serve: answer every store's data with ST_REFUSED
                      (a full disk)
  --endless-fetch     serve: announce every file fetched as 4 GiB less one
                      byte and send zeros for it (a hostile handheld)
  --requests N        serve: end after N requests; --once is --requests 1
  --fault FAULT       inject a fault, once (may be repeated); FAULT is
                      KIND[,block=N][,dir=send|receive][,phase=P][,byte=K][,ticks=T]
                      KIND: wrong-byte (the byte complemented on the line),
                      corrupt-byte (bit 4 of it flipped), stall (the
                      handheld stops for T ticks, default 20, in the middle
                      of the byte, with its clock low; from 9 ticks on it
                      then drops the block and tries it again, as after a
                      timeout), too-long (the block
                      announced as 65535 bytes), bad-sync (wrong-byte in
                      the sync phase), bad-checksum (wrong-byte on the
                      checksum). The fault fires in the first block from
                      block N on (default 1; blocks are counted in both
                      directions from the start) that goes in direction dir
                      (send: the simulator sends the block; any if not
                      given), at byte K (default 0) of phase P: sync (0 the
                      receiver's 0x5A, 1 the sender's 0xA5; default the
                      simulator's own), length (0 low, 1 high), data (the
                      data byte's index; default phase), checksum, ack.
  --stuck LINE        loopback: hold LINE (select or paper-end) low, as a
                      broken plug or port would
  --verbose           tell every block on standard error
  --help              this text
  --version           the version (alone on the command line)

Exit status: 0 when every exchange completed (an answer such as "absent" or
"refused" included), 1 when an exchange failed, 2 for a usage error or a
cable or folder that cannot be used.
)";

}  // namespace sim
