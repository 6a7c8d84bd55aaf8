/*
 * Runs each list, fetch or store request as one protocol operation under a silent report and
 * reduces its outcome to 0 or a negative errno. The constructor puts settings in place outside the
 * object, a keyboard without keys and a limit on waiting, and the operations rely on them until
 * the destructor takes them back. So keep one link at a time: destroying one would withdraw the
 * settings from another still in use.
 */
#include "mount/handheld_link.h"

#include <cerrno>

#include "platform/dos/keyboard.h"
#include "transfer/link/exchange.h"
#include "transfer/protocol/fetch.h"
#include "transfer/protocol/listing.h"
#include "transfer/protocol/send.h"
#include "transfer/protocol/transfer_report.h"

namespace qx_mount {
namespace {

class MountReport : public qx::TransferReport {
 public:
  void waiting() override {}
  void closed() override {}
  void file_started(qx::Direction, std::string_view, bool) override {}
  void progress_started(std::uint32_t) override {}
  void progress_advanced(std::uint32_t) override {}
  void file_ended(int) override {}
  bool overwrite_agreed(qx::Direction, std::string_view, bool) override { return true; }
  void overwrite_declined() override {}
  void operation_failed(int) override {}
};

// No key ever gives up an exchange: the mount has no keyboard.
class NoKeys : public dos::Keyboard {
 public:
  // Answers at once instead of blocking; a caller that asks key_waiting first does not get this
  // far.
  dos::Key read_key() override { return dos::Key{dos::KEY_ESC, false}; }
  bool key_waiting() override { return false; }
  void read_line(char* buffer, int) override { buffer[0] = 0; }
  bool take_escape() override { return false; }
};

MountReport report;
NoKeys no_keys;

// An outcome without a case of its own, including one added later, comes out as -EIO.
int errno_of(int outcome) {
  switch (outcome) {
    case 0:
    case qx::OUTCOME_DONE:
      return 0;
    case qx::OUTCOME_NO_OPEN:
      return -ENOENT;
    case qx::OUTCOME_DISK_FULL:
      return -ENOSPC;
    default:
      return -EIO;
  }
}

}  // namespace

HandheldLink::HandheldLink(std::uint32_t limit_ticks) {
  dos::set_keyboard(&no_keys);
  qx::set_connection_limit(limit_ticks);
}

HandheldLink::~HandheldLink() {
  qx::set_connection_limit(qx::NO_CONNECTION_LIMIT);
  dos::set_keyboard(nullptr);
}

int HandheldLink::list(const std::string& pattern, std::vector<std::string>& names) {
  const qx::ReportInForce quiet(report);
  qx::ListResult result = qx::list_files(pattern);
  // The handheld's own error is looked at only once the exchange is known to be complete. On
  // either failure names keeps its former content.
  if (result.outcome != qx::OUTCOME_DONE) return -EIO;
  if (result.error_report != 0) return -ENOENT;
  names = std::move(result.names);
  return 0;
}

int HandheldLink::fetch(const std::string& remote, const std::string& pc_path) {
  const qx::ReportInForce quiet(report);
  return errno_of(qx::fetch_file(remote.c_str(), pc_path.c_str()).outcome);
}

int HandheldLink::store(const std::string& pc_path, const std::string& remote) {
  const qx::ReportInForce quiet(report);
  const int outcome = qx::store_file(pc_path.c_str(), remote.c_str());
  return outcome == qx::OUTCOME_NO_OPEN ? -EIO : errno_of(outcome);  // the PC file, not the handheld's
}

}  // namespace qx_mount
