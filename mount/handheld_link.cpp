#include "mount/handheld_link.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <utility>

#include "mount/abandoning_port.h"
#include "platform/dos/keyboard.h"
#include "transfer/link/exchange.h"
#include "transfer/protocol/fetch.h"
#include "transfer/protocol/listing.h"
#include "transfer/protocol/send.h"
#include "transfer/protocol/transfer_report.h"

namespace qx_mount {
namespace {

// Tells nothing, agrees to every overwrite, and watches the file a fetch
// receives: the handheld's announced size must fit in the free space where
// it goes, and every block must reach the file (a full disk, the file size
// limit). The protocol drains a file it cannot keep to
// its announced end; the mount ends the fetch at once instead, for a hostile
// handheld may announce 4 GiB.
class MountReport : public qx::TransferReport {
 public:
  // The file a fetch receives into, while it runs.
  void watch(const std::string* linux_path) {
    receiving_ = linux_path;
    error_ = 0;
  }
  int error() const { return error_; }

  void waiting() override {}
  void closed() override {}
  void file_started(qx::Direction, std::string_view, bool) override {}
  void progress_started(std::uint32_t size) override {
    if (receiving_ == nullptr) return;
    struct statvfs room {};
    if (::statvfs(receiving_->c_str(), &room) == 0 &&
        size > static_cast<unsigned long long>(room.f_bavail) * room.f_frsize) {
      end_fetch(-ENOSPC);
    }
  }
  void progress_advanced(std::uint32_t done) override {
    if (receiving_ == nullptr) return;
    struct stat facts {};
    if (::stat(receiving_->c_str(), &facts) != 0) end_fetch(-EIO);
    if (static_cast<unsigned long long>(facts.st_size) < done) {
      end_fetch(done > file_size_limit() ? -EFBIG : -ENOSPC);  // a write fell short
    }
  }
  void file_ended(int) override {}
  bool overwrite_agreed(qx::Direction, std::string_view, bool) override { return true; }
  void overwrite_declined() override {}
  void operation_failed(int) override {}

 private:
  static unsigned long long file_size_limit() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return ~0ull;
    return limit.rlim_cur;
  }
  [[noreturn]] void end_fetch(int error) {
    error_ = error;
    qx::fail(qx::OUTCOME_DISK_FULL);
  }

  const std::string* receiving_ = nullptr;
  int error_ = 0;
};

// No key ever gives up an exchange: the mount has no keyboard.
class NoKeys : public dos::Keyboard {
 public:
  dos::Key read_key() override { return dos::Key{dos::KEY_ESC, false}; }
  bool key_waiting() override { return false; }
  void read_line(char* buffer, int) override { buffer[0] = 0; }
  bool take_escape() override { return false; }
};

MountReport report;
NoKeys no_keys;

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

// The outcome of a call as an errno: an interrupted caller first, then what
// the watched file told.
int errno_of(int outcome, const AbandoningPortInForce& port) {
  if (port.abandoned()) return -EINTR;
  if (report.error() != 0) return report.error();
  return errno_of(outcome);
}

}  // namespace

HandheldLink::HandheldLink(std::uint32_t limit_ticks, std::function<bool()> caller_gone)
    : caller_gone_(std::move(caller_gone)) {
  dos::set_keyboard(&no_keys);
  qx::set_connection_limit(limit_ticks);
}

HandheldLink::~HandheldLink() {
  qx::set_connection_limit(qx::NO_CONNECTION_LIMIT);
  dos::set_keyboard(nullptr);
}

int HandheldLink::list(const std::string& pattern, std::vector<std::string>& names) {
  const qx::ReportInForce quiet(report);
  report.watch(nullptr);
  const AbandoningPortInForce port(caller_gone_);
  qx::ListResult result = qx::list_files(pattern);
  if (port.abandoned()) return -EINTR;
  if (result.outcome != qx::OUTCOME_DONE) return -EIO;
  if (result.error_report != 0) return -ENOENT;
  names = std::move(result.names);
  return 0;
}

int HandheldLink::fetch(const std::string& remote, const std::string& pc_path, const std::string& linux_path) {
  const qx::ReportInForce quiet(report);
  report.watch(&linux_path);
  const AbandoningPortInForce port(caller_gone_);
  const int outcome = qx::fetch_file(remote.c_str(), pc_path.c_str()).outcome;
  const int error = errno_of(outcome, port);
  report.watch(nullptr);
  return error;
}

int HandheldLink::store(const std::string& pc_path, const std::string& remote) {
  const qx::ReportInForce quiet(report);
  report.watch(nullptr);
  const AbandoningPortInForce port(caller_gone_);
  const int error = errno_of(qx::store_file(pc_path.c_str(), remote.c_str()), port);
  // A PC file that cannot be opened is the mount's own failure, not the handheld's.
  return error == -ENOENT ? -EIO : error;
}

}  // namespace qx_mount
