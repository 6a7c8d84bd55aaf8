#include "mount/handheld_link.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "mount/handheld_watch.h"
#include "platform/dos/clock.h"
#include "platform/dos/keyboard.h"
#include "transfer/link/exchange.h"
#include "transfer/link/link_state.h"
#include "transfer/protocol/fetch.h"
#include "transfer/protocol/listing.h"
#include "transfer/protocol/messages.h"
#include "transfer/protocol/send.h"
#include "transfer/protocol/transfer_report.h"

namespace qx_mount {
namespace {

// Tells nothing, agrees to every overwrite, and watches the file a fetch
// receives: the handheld's announced size must fit in the free space where
// it goes, and every block must reach the file (a full disk, the file size
// limit). A fetch that fails so ends at the end of the block, and what the
// handheld still sends is left for the catch-up.
class MountReport : public qx::TransferReport {
 public:
  // The file a fetch receives into, while it runs.
  void watch(const std::string* linux_path) {
    receiving_ = linux_path;
    error_ = 0;
    in_data_ = false;
    left_.reset();
  }
  int error() const { return error_; }
  // Whether a fetch is between two of its data blocks.
  bool in_data() const { return in_data_; }
  // The fetch ends here: what the handheld still sends is left behind.
  void leave_data() {
    left_ = size_ - done_;
    in_data_ = false;
  }
  const std::optional<std::uint32_t>& left() const { return left_; }

  void waiting() override {}
  void closed() override {}
  void file_started(qx::Direction, std::string_view, bool) override {}
  void progress_started(std::uint32_t size) override {
    if (receiving_ == nullptr) return;
    size_ = size;
    done_ = 0;
    in_data_ = true;
    struct statvfs room {};
    if (::statvfs(receiving_->c_str(), &room) == 0 &&
        size > static_cast<unsigned long long>(room.f_bavail) * room.f_frsize) {
      end_fetch(-ENOSPC);
    }
  }
  void progress_advanced(std::uint32_t done) override {
    if (receiving_ == nullptr) return;
    done_ = done;
    struct stat facts {};
    if (::stat(receiving_->c_str(), &facts) != 0) end_fetch(-EIO);
    if (static_cast<unsigned long long>(facts.st_size) < done) {
      end_fetch(done > file_size_limit() ? -EFBIG : -ENOSPC);  // a write fell short
    }
    // The final status follows the last block: the fetch completes.
    if (done_ == size_) in_data_ = false;
  }
  void file_ended(int) override { in_data_ = false; }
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
    leave_data();
    qx::fail(qx::OUTCOME_DISK_FULL);
  }

  const std::string* receiving_ = nullptr;
  int error_ = 0;
  std::uint32_t size_ = 0;
  std::uint32_t done_ = 0;
  bool in_data_ = false;
  std::optional<std::uint32_t> left_;
};

// The mount has no keyboard: the Esc that the exchange looks for before
// every attempt is the caller gone, where the call may end.
class CallKeys : public dos::Keyboard {
 public:
  // escape_wanted: whether the call is to end now; none: it never ends so.
  void arm(std::function<bool()> escape_wanted) {
    escape_wanted_ = std::move(escape_wanted);
    escaped_ = false;
  }
  bool escaped() const { return escaped_; }

  dos::Key read_key() override { return dos::Key{dos::KEY_ESC, false}; }
  bool key_waiting() override { return false; }
  void read_line(char* buffer, int) override { buffer[0] = 0; }
  bool take_escape() override {
    if (escaped_ || !escape_wanted_ || !escape_wanted_()) return false;
    escaped_ = true;
    return true;
  }

 private:
  std::function<bool()> escape_wanted_;
  bool escaped_ = false;
};

MountReport report;
CallKeys keys;

// One call on the link, for as long as it lives: the report, the watch on
// the handheld's lines, and the caller gone as an Esc where the call may end.
class CallInForce {
 public:
  CallInForce(const std::function<bool()>& caller_gone, const std::string* receiving) : quiet_(report) {
    report.watch(receiving);
    keys.arm([this, &caller_gone] {
      if (!caller_gone()) return false;
      if (report.in_data()) {
        report.leave_data();
        return true;
      }
      return !watch_.stirred();
    });
  }
  ~CallInForce() {
    keys.arm(nullptr);
    report.watch(nullptr);
  }
  CallInForce(const CallInForce&) = delete;
  CallInForce& operator=(const CallInForce&) = delete;

 private:
  qx::ReportInForce quiet_;
  HandheldWatchInForce watch_;
};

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

// The outcome of a call as an errno: an interrupted caller first, then what
// the watched file told.
int call_errno(int outcome) {
  if (keys.escaped()) return -EINTR;
  if (report.error() != 0) return report.error();
  return errno_of(outcome);
}

// The rest of a file the mount does not keep, taken as a fetch takes a file
// it cannot keep: the blocks dropped, then a refusal for its final status.
void refuse_rest(std::uint32_t rest) {
  const std::uint32_t start = dos::read_ticks();
  while (rest > 0) {
    const std::uint32_t limit = qx::connection_limit_in_force();
    if (limit != qx::NO_CONNECTION_LIMIT && dos::read_ticks() - start >= limit) qx::fail(qx::OUTCOME_COMMS);
    const std::size_t length = std::min<std::uint32_t>(rest, qx::block_limit);
    if (qx::receive_block(qx::block_buffer, length) != length) qx::fail(qx::OUTCOME_COMMS);
    rest -= static_cast<std::uint32_t>(length);
  }
  const qx::ShortMessage refusal = qx::make_short_message(qx::ST_REFUSED, 0);
  qx::send_block(refusal.bytes.data(), refusal.bytes.size());
}

}  // namespace

HandheldLink::HandheldLink(std::uint32_t limit_ticks, std::function<bool()> caller_gone,
                           std::function<void()> left_behind)
    : caller_gone_(std::move(caller_gone)), left_behind_(std::move(left_behind)) {
  dos::set_keyboard(&keys);
  qx::set_connection_limit(limit_ticks);
}

HandheldLink::~HandheldLink() {
  qx::set_connection_limit(qx::NO_CONNECTION_LIMIT);
  dos::set_keyboard(nullptr);
}

void HandheldLink::catch_up() {
  if (!behind_) return;
  const std::uint32_t rest = *behind_;
  behind_.reset();
  const qx::ReportInForce quiet(report);
  qx::connection_open();
  qx::set_fail_point([rest] { refuse_rest(rest); });
  qx::connection_close();
}

int HandheldLink::list(const std::string& pattern, std::vector<std::string>& names) {
  catch_up();
  const CallInForce call(caller_gone_, nullptr);
  qx::ListResult result = qx::list_files(pattern);
  if (keys.escaped()) return -EINTR;
  if (result.outcome != qx::OUTCOME_DONE) return -EIO;
  if (result.error_report != 0) return -ENOENT;
  names = std::move(result.names);
  return 0;
}

int HandheldLink::fetch(const std::string& remote, const std::string& pc_path, const std::string& linux_path) {
  catch_up();
  const CallInForce call(caller_gone_, &linux_path);
  const int error = call_errno(qx::fetch_file(remote.c_str(), pc_path.c_str()).outcome);
  behind_ = report.left();
  if (behind_ && left_behind_) left_behind_();
  return error;
}

int HandheldLink::store(const std::string& pc_path, const std::string& remote) {
  catch_up();
  const CallInForce call(caller_gone_, nullptr);
  const int error = call_errno(qx::store_file(pc_path.c_str(), remote.c_str()));
  // A PC file that cannot be opened is the mount's own failure, not the handheld's.
  return error == -ENOENT ? -EIO : error;
}

}  // namespace qx_mount
