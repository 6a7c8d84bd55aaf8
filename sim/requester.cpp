/*
 * Plays a script of requests against the PC. run_requests takes lines from the arguments or the
 * input, has each parsed, and passes it to one Requester, which sends the request, reads the reply
 * and moves file data through the Exchanger. A refusal or a missing file is a normal outcome and
 * comes back as text; a broken exchange or a reply that makes no sense is thrown, counted and
 * told, and the script goes on with the next line.
 */
#include "sim/requester.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "sim/dos_time.h"
#include "sim/file_data.h"
#include "sim/messages.h"
#include "sim/posix_files.h"
#include "sim/script.h"
#include "sim/stop.h"

namespace sim {
namespace {

// An exchange that ended in a way the requester cannot go on from.
struct RequestFailed {
  std::string reason;
};

std::string hex(std::uint8_t code) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", code);
  return text;
}

class Requester {
 public:
  Requester(Exchanger& exchanger, std::uint16_t block_size)
      : exchanger_(exchanger), default_block_size_(block_size) {}

  // Returns what happened, after the label.
  std::string run(const Request& request) {
    // Set anew for each request, since the PC's answer may lower it; otherwise one small answer
    // would shrink the blocks of all later requests.
    block_size_ = request.block_size.value_or(default_block_size_);
    switch (request.kind) {
      case Request::Kind::fetch: return fetch(request);
      case Request::Kind::store: return store(request);
      case Request::Kind::list: return list(request);
      case Request::Kind::code: return code(request);
      case Request::Kind::quit: break;
    }
    const std::uint8_t quit[QUIT_REQUEST_SIZE] = {REQ_QUIT};
    exchanger_.send(quit, sizeof quit);
    return "sent";
  }

 private:
  // A request with a name field at offset 3: fetch, list, or an unknown code.
  void send_named(std::uint8_t code, const std::string& name) {
    // The three writes below fill all 82 bytes: 1 for the code, 2 for the block size, 79 for the
    // name.
    std::uint8_t message[FETCH_REQUEST_SIZE];
    message[0] = code;
    put16(message + 1, block_size_);
    write_name_field(message + NAME_OFFSET, name);
    exchanger_.send(message, sizeof message);
  }

  // The block size the PC answered with lowers this request's own; 0 can
  // carry no data.
  void lower_block_size(std::uint16_t answered) {
    // With 28672 here, an answer of 1024 gives 1024, and an answer of 40000 leaves 28672.
    block_size_ = std::min(block_size_, answered);
  }

  std::string fetch(const Request& request) {
    send_named(REQ_FETCH, request.name);
    std::uint8_t reply[FILE_REPLY_SIZE] = {};
    const std::size_t got = exchanger_.receive(reply, sizeof reply);
    // Comes before the status is looked at, as an empty reply has none. "Absent" and "refused" are
    // accepted at any length; the full 11 bytes are demanded just where the header is going to be
    // used.
    if (got == 0) throw RequestFailed{"an empty file reply"};
    if (reply[0] == ST_ABSENT) return "absent";
    if (reply[0] == ST_REFUSED) return "refused";
    if (reply[0] != ST_EXISTS) return "answered " + hex(reply[0]);
    if (got != FILE_REPLY_SIZE) throw RequestFailed{"a file reply of " + std::to_string(got) + " bytes"};
    lower_block_size(get16(reply + 1));
    const FileHeader header = read_header(reply);
    const Received received = receive_file_data(exchanger_, request.file, header, block_size_, false);
    if (!received.stored) throw RequestFailed{received.problem};
    return std::to_string(header.size) + " bytes";
  }

  std::string store(const Request& request) {
    // The file is opened and measured before anything is sent, so a local problem doesn't leave
    // the PC with a request half done.
    Descriptor fd(open(request.file.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (fd.get() < 0 || fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
      throw RequestFailed{"cannot open " + request.file + ": " + std::strerror(errno)};
    }
    // The size field has 32 bits, and the cast below would cut a larger value without notice.
    if (info.st_size > 0xFFFFFFFF) throw RequestFailed{request.file + " is 4 GiB or larger"};
    const DosStamp stamp = to_dos_stamp(info.st_mtime);
    const FileHeader header{stamp.time, stamp.date, static_cast<std::uint32_t>(info.st_size)};

    std::uint8_t message[STORE_REQUEST_SIZE];
    message[0] = REQ_STORE;
    put16(message + 1, block_size_);
    write_header(message, header);
    write_name_field(message + STORE_NAME_OFFSET, request.name);
    exchanger_.send(message, sizeof message);

    std::uint8_t reply[SHORT_MESSAGE_SIZE] = {};
    const std::size_t got = exchanger_.receive(reply, sizeof reply);
    if (got != SHORT_MESSAGE_SIZE) throw RequestFailed{"a store reply of " + std::to_string(got) + " bytes"};
    const std::uint16_t word = get16(reply + 1);
    lower_block_size(word);
    std::string result;
    if (reply[0] == ST_REFUSED) return "refused";
    if (reply[0] == ST_EXISTS) {
      // The answer goes out in both cases; with a refusal the exchange ends here and no data
      // follows. It repeats the PC's own word, not the lowered block size.
      std::uint8_t answer[SHORT_MESSAGE_SIZE] = {request.overwrite ? ANS_PROCEED : ST_REFUSED};
      put16(answer + 1, word);
      exchanger_.send(answer, sizeof answer);
      if (!request.overwrite) return "exists, not overwritten";
      result = "exists, overwritten, ";
    } else if (reply[0] != ST_ABSENT) {
      throw RequestFailed{"the store reply was " + hex(reply[0])};
    }
    // A status other than ST_EXISTS is told in the outcome but isn't thrown, so it doesn't count
    // as a failed request.
    const std::uint8_t status = send_file_data(exchanger_, fd.get(), header.size, block_size_);
    if (status != ST_EXISTS) return result + std::to_string(header.size) + " bytes sent, not stored (" + hex(status) + ")";
    return result + std::to_string(header.size) + " bytes";
  }

  std::string list(const Request& request) {
    send_named(REQ_LIST, request.name);
    // Two bytes are the least, so that the buffer exists even for block size 0; receive still gets
    // the real limit.
    std::vector<std::uint8_t> block(std::max<std::size_t>(block_size_, 2));
    const std::size_t got = exchanger_.receive(block.data(), block_size_);
    if (got < 2) throw RequestFailed{"a name list of " + std::to_string(got) + " bytes"};
    const std::uint16_t count = get16(block.data());
    // From 0x8000 on the count is a negative 16-bit number that carries an error: 0xFFFD gives
    // 0x10000 - 65533, shown as "error 3".
    if (count >= 0x8000) {
      return "error " + std::to_string(0x10000 - count);
    }
    // Names are read only within the block that came.
    std::string names;
    std::size_t at = 2;
    std::uint16_t found = 0;
    // With "A.TXT" at 2 its NUL is at 7 and the next name starts at 8. A last name without a NUL
    // ends with the block and still counts, and the step past it ends the loop.
    for (; found < count && at < got; ++found) {
      std::uint8_t* start = block.data() + at;
      std::uint8_t* end = std::find(start, block.data() + got, std::uint8_t{0});
      names += " " + std::string(start, end);
      at += static_cast<std::size_t>(end - start) + 1;
    }
    if (found < count) throw RequestFailed{"the list promised " + std::to_string(count) + " names and held " + std::to_string(found)};
    return std::to_string(count) + (count == 1 ? " name" : " names") + (count > 0 ? ":" + names : "");
  }

  std::string code(const Request& request) {
    // Goes out with an empty name, and no reply is awaited.
    send_named(request.code, "");
    return "sent";
  }

  Exchanger& exchanger_;
  std::uint16_t default_block_size_;
  std::uint16_t block_size_ = 0;
};

}  // namespace

unsigned run_requests(Exchanger& exchanger, const std::vector<std::string>& lines,
                      std::istream& input, std::uint16_t block_size, std::ostream& out,
                      std::ostream& log) {
  Requester requester(exchanger, block_size);
  unsigned failures = 0;
  std::size_t next = 0;
  std::string line;
  unsigned line_number = 0;
  for (;;) {
    // When lines are given, the input isn't read at all.
    if (!lines.empty()) {
      if (next == lines.size()) break;
      line = lines[next++];
    } else if (!std::getline(input, line)) {
      throw_if_stopped();  // a signal, not the end of the script
      break;
    }
    // Blank and skipped lines count too, so the number in a message matches the line's place in
    // the script.
    ++line_number;
    Request request;
    bool skip = false;
    if (std::string problem = parse_request(line, request, skip); !problem.empty()) {
      log << "corvantix-sim: request " << line_number << ": " << problem << std::endl;
      ++failures;
      continue;
    }
    if (skip) continue;
    std::string outcome;
    // Just the two failure types below are turned into an outcome; other exceptions leave
    // run_requests and end the script.
    try {
      outcome = requester.run(request);
    } catch (const ExchangeFailed& failure) {
      outcome = "failed: " + failure.reason;
      ++failures;
    } catch (const RequestFailed& failure) {
      outcome = "failed: " + failure.reason;
      ++failures;
    }
    out << request_label(request) << ": " << outcome << std::endl;
  }
  return failures;
}

}  // namespace sim
