/*
 * Answers the PC's file requests from a drive folder over the virtual cable. serve_requests waits
 * for a block and gives it to Responder::answer, which picks fetch, store or list by the first
 * byte; each of these carries its exchange through to the end and returns the line to print. A
 * broken exchange surfaces as ExchangeFailed, is counted, and leaves the loop ready for the next
 * request. Refusals and missing files are ordinary answers, not failures.
 */
#include "sim/responder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "platform/dos/dos_time.h"
#include "sim/file_data.h"
#include "sim/messages.h"
#include "sim/posix_files.h"

namespace sim {
namespace {

// Keeps only references and carries nothing over from one request to the next, so the exchanger,
// drive and settings must outlive it.
class Responder {
 public:
  Responder(Exchanger& exchanger, const Drive& drive, const ServeSettings& settings)
      : exchanger_(exchanger), drive_(drive), settings_(settings) {}

  // Returns the line that tells what happened; failed tells whether the
  // exchange broke off.
  std::string answer(const std::uint8_t* request, std::size_t length, bool& failed) {
    failed = false;
    try {
      // An empty block has no first byte to read, so 0 stands in for the code.
      switch (length == 0 ? 0 : request[0]) {
        case REQ_FETCH: return fetch(request, length);
        case REQ_STORE: return store(request, length);
        case REQ_LIST: return list(request, length);
        default: return label(request, length) + ": ignored";
      }
    } catch (const ExchangeFailed& failure) {
      // Caught here rather than in the loop so that the line can still name the request that broke
      // off.
      failed = true;
      return label(request, length) + ": failed: " + failure.reason;
    }
  }

 private:
  // The name sits further in for a store, because the file's header comes before it.
  static std::string label(const std::uint8_t* request, std::size_t length) {
    if (length == 0) return "empty request";
    switch (request[0]) {
      case REQ_FETCH: return "fetch " + read_name_field(request, length, NAME_OFFSET);
      case REQ_STORE: return "store " + read_name_field(request, length, STORE_NAME_OFFSET);
      case REQ_LIST: return "list " + read_name_field(request, length, NAME_OFFSET);
      default: {
        char text[32];
        std::snprintf(text, sizeof text, "request code 0x%02X", request[0]);
        return text;
      }
    }
  }

  // The block size for this request: the smaller of the handheld's and the
  // PC's.
  std::uint16_t agreed_block_size(const std::uint8_t* request, std::size_t length) const {
    // The size is a 16-bit word after the code byte, so a request under 3 bytes carries none and
    // the own setting holds. With a setting of 2048, a request that says 512 gets 512 and one that
    // says 4096 gets 2048.
    if (length < 3) return settings_.block_size;
    return std::min(settings_.block_size, get16(request + 1));
  }

  void send_short(std::uint8_t code, std::uint16_t word) {
    std::uint8_t message[SHORT_MESSAGE_SIZE] = {code};
    put16(message + 1, word);
    exchanger_.send(message, sizeof message);
  }

  // Sends one reply with the verdict and, only when that is ST_EXISTS, the file's data after it.
  std::string fetch(const std::uint8_t* request, std::size_t length) {
    const std::string name = read_name_field(request, length, NAME_OFFSET);
    const std::string shown = label(request, length);
    const std::uint16_t block_size = agreed_block_size(request, length);
    const FileInDrive file = drive_.locate(name);
    std::uint8_t reply[FILE_REPLY_SIZE] = {};
    put16(reply + 1, block_size);

    // A file that cannot be read is refused rather than announced.
    struct stat info {};
    Descriptor fd(file.state == FileInDrive::State::present
                      ? open(file.path.c_str(), O_RDONLY | O_CLOEXEC)
                      : -1);
    // Checked on the open descriptor, so the type and size belong to the very file that is sent.
    // The reply's size field has 32 bits, hence the limit: a file of 4294967296 bytes is refused.
    const bool readable = fd.get() >= 0 && fstat(fd.get(), &info) == 0 &&
                          S_ISREG(info.st_mode) && info.st_size <= 0xFFFFFFFF;
    if (!readable) {
      // A file that is present but failed the checks above counts as refused; only one that the
      // drive does not have is absent.
      const bool refused = file.state == FileInDrive::State::refused ||
                           file.state == FileInDrive::State::present;
      reply[0] = refused ? ST_REFUSED : ST_ABSENT;
      exchanger_.send(reply, sizeof reply);
      return shown + (refused ? ": refused" : ": absent");
    }

    // An endless fetch announces the largest size and sends zeros for it.
    Descriptor zeros(settings_.endless_fetch ? open("/dev/zero", O_RDONLY | O_CLOEXEC) : -1);
    // The requested file must have passed the checks even for an endless fetch, and its time stamp
    // is still the one announced.
    if (settings_.endless_fetch && zeros.get() < 0) throw ExchangeFailed{"/dev/zero could not be opened"};
    const auto size = settings_.endless_fetch ? 0xFFFFFFFFu : static_cast<std::uint32_t>(info.st_size);
    const dos::DosTimeDate stamp = dos::pack_dos_time(info.st_mtime);
    reply[0] = ST_EXISTS;
    write_header(reply, {stamp.time, stamp.date, size});
    exchanger_.send(reply, sizeof reply);
    const std::uint8_t status =
        send_file_data(exchanger_, settings_.endless_fetch ? zeros.get() : fd.get(), size, block_size);
    // The other end has the last word: any status but ST_EXISTS means it did not keep the file.
    // The exchange itself was completed, so this is not counted as a failure.
    if (status != ST_EXISTS) {
      char text[64];
      std::snprintf(text, sizeof text, ": %u bytes sent, not stored (status 0x%02X)", size, status);
      return shown + text;
    }
    return shown + ": " + std::to_string(size) + " bytes";
  }

  std::string store(const std::uint8_t* request, std::size_t length) {
    const std::string name = read_name_field(request, length, STORE_NAME_OFFSET);
    const std::string shown = label(request, length);
    const std::uint16_t block_size = agreed_block_size(request, length);
    const FileInDrive file = drive_.locate(name);
    // The length test also protects read_header below, which takes its fields from the bytes
    // before the name.
    if (length < STORE_NAME_OFFSET || file.state == FileInDrive::State::refused) {
      send_short(ST_REFUSED, block_size);
      return shown + ": refused";
    }
    std::string result = ": ";
    if (file.state == FileInDrive::State::present) {
      send_short(ST_EXISTS, block_size);
      std::uint8_t answer[SHORT_MESSAGE_SIZE] = {};
      const std::size_t got = exchanger_.receive(answer, sizeof answer);
      // An existing file is replaced only on an explicit ANS_PROCEED; an empty or different answer
      // ends the exchange before any data is received.
      if (got == 0 || answer[0] != ANS_PROCEED) return shown + ": exists, not overwritten";
      result = ": exists, overwritten, ";
    } else {
      send_short(ST_ABSENT, block_size);
    }
    const FileHeader header = read_header(request);
    const Received received =
        receive_file_data(exchanger_, file.path, header, block_size, settings_.refuse_store);
    if (!received.stored) {
      return shown + result + std::to_string(header.size) + " bytes received, not stored (" +
             received.problem + ")";
    }
    return shown + result + std::to_string(header.size) + " bytes";
  }

  std::string list(const std::uint8_t* request, std::size_t length) {
    const std::string pattern = read_name_field(request, length, NAME_OFFSET);
    const std::uint16_t block_size = agreed_block_size(request, length);
    const ListResult found = drive_.list(pattern);
    // The first two bytes are kept for the count, which is known only after the loop.
    std::vector<std::uint8_t> block(2);
    std::uint16_t count = 0;
    std::string names_shown;
    // Each name costs its length plus a closing zero. With a block size of 20, "A.TXT" brings the
    // block to 8 bytes and "README.TXT" to 19; "B" would need 21, so the list ends with a count of
    // 2. The block size also keeps count within 16 bits.
    for (const std::string& name : found.names) {
      // The list must fit in the PC's block; it stops at the last name that does.
      if (block.size() + name.size() + 1 > block_size) break;
      block.insert(block.end(), name.begin(), name.end());
      block.push_back(0);
      ++count;
      names_shown += " " + name;
    }
    // The error value takes the place of the count, so a missing folder can be told from one with
    // no matching names, which gives 0.
    put16(block.data(), found.folder_found ? count : NAME_LIST_ERROR_PATH);
    exchanger_.send(block.data(), block.size());
    const std::string shown = label(request, length);
    if (!found.folder_found) return shown + ": path not found";
    return shown + ": " + std::to_string(count) + (count == 1 ? " name" : " names") +
           (count > 0 ? ":" + names_shown : "");
  }

  Exchanger& exchanger_;
  const Drive& drive_;
  const ServeSettings& settings_;
};

}  // namespace

unsigned serve_requests(Exchanger& exchanger, const Drive& drive, const ServeSettings& settings,
                        std::ostream& out) {
  Responder responder(exchanger, drive, settings);
  std::uint8_t request[REQUEST_CAPACITY];
  unsigned failures = 0;
  // Failed and ignored requests use up the limit too. Without a limit, only an exception other
  // than ExchangeFailed ends the loop.
  for (std::uint64_t served = 0; !settings.requests || served < *settings.requests; ++served) {
    std::string line;
    bool failed = false;
    try {
      const std::size_t length = exchanger.wait_for_block(request, sizeof request);
      line = responder.answer(request, length, failed);
    } catch (const ExchangeFailed& failure) {
      // Reached when the wait for a request breaks off, before there is a request to name.
      failed = true;
      line = "request: failed: " + failure.reason;
    }
    if (failed) ++failures;
    // endl flushes, so a program reading the output sees each outcome as soon as its exchange is
    // over.
    out << line << std::endl;
  }
  return failures;
}

}  // namespace sim
