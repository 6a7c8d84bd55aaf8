#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The protocol's operations as the mount uses them: nothing shown, the
// overwrite question answered with proceed (the user chose to write the
// file), a bounded wait, and each outcome as 0 or a negative errno. A call
// whose caller is gone ends (-EINTR) between two blocks, never within one,
// and only where the handheld can be brought back in step: before the
// handheld has stirred, or in a fetch's data. A fetch the mount ends in its
// data leaves the link behind: the handheld still sends the rest of the
// file, and catch_up takes and drops it and answers with a refusal, as a
// fetch does for a file it cannot keep.
namespace qx_mount {

class HandheldLink {
 public:
  // limit_ticks: how long an exchange waits for the handheld.
  // caller_gone: whether the caller of the call in progress was interrupted.
  // left_behind: told when a call left the link behind, for catch_up to be
  // run soon (every call runs it first anyway).
  HandheldLink(std::uint32_t limit_ticks, std::function<bool()> caller_gone,
               std::function<void()> left_behind = {});
  ~HandheldLink();
  HandheldLink(const HandheldLink&) = delete;
  HandheldLink& operator=(const HandheldLink&) = delete;

  bool caller_gone() const { return caller_gone_(); }

  // The names matching pattern (code page 437); -EIO when the handheld did
  // not answer, -ENOENT when it reported an error instead of names. A
  // listing whose caller is gone once the handheld stirred is completed.
  int list(const std::string& pattern, std::vector<std::string>& names);
  // The handheld file remote into the new PC file pc_path (a DOS path, code
  // page 437, that is linux_path), with the handheld's date; -ENOENT when it
  // has no such file. It takes no more than the size the handheld announced
  // and ends at the end of the block when the file cannot hold that
  // (-ENOSPC, -EFBIG) or its caller is gone (-EINTR), leaving what arrived
  // for the caller to remove and the link behind.
  int fetch(const std::string& remote, const std::string& pc_path, const std::string& linux_path);
  // The PC file pc_path onto the handheld as remote, dated by its
  // modification time; -ENOSPC when the handheld refused it at the end. A
  // store whose caller is gone once the handheld stirred is completed.
  int store(const std::string& pc_path, const std::string& remote);

  // Brings a link left behind back in step: the rest of the file taken and
  // dropped and a refusal sent. A rest that takes longer than the limit is
  // left for the handheld to give up. The caller of the call in progress is
  // not looked at.
  void catch_up();

 private:
  std::function<bool()> caller_gone_;
  std::function<void()> left_behind_;
  // The bytes of a fetch ended in its data that the handheld still sends.
  std::optional<std::uint32_t> behind_;
};

}  // namespace qx_mount
