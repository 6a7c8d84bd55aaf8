#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The protocol's operations as the mount uses them: nothing shown, the
// overwrite question answered with proceed (the user chose to write the
// file), a bounded wait, and each outcome as 0 or a negative errno. An
// exchange whose caller is gone is given up at once (-EINTR); the next one
// starts afresh.
namespace qx_mount {

class HandheldLink {
 public:
  // limit_ticks: how long an exchange waits for the handheld.
  // caller_gone: whether the caller of the call in progress was interrupted.
  HandheldLink(std::uint32_t limit_ticks, std::function<bool()> caller_gone);
  ~HandheldLink();
  HandheldLink(const HandheldLink&) = delete;
  HandheldLink& operator=(const HandheldLink&) = delete;

  bool caller_gone() const { return caller_gone_(); }

  // The names matching pattern (code page 437); -EIO when the handheld did
  // not answer, -ENOENT when it reported an error instead of names.
  int list(const std::string& pattern, std::vector<std::string>& names);
  // The handheld file remote into the new PC file pc_path (a DOS path, code
  // page 437, that is linux_path), with the handheld's date; -ENOENT when it
  // has no such file. It takes no more than the size the handheld announced
  // and ends at once when the file cannot hold that (-ENOSPC, -EFBIG),
  // leaving what arrived for the caller to remove.
  int fetch(const std::string& remote, const std::string& pc_path, const std::string& linux_path);
  // The PC file pc_path onto the handheld as remote, dated by its
  // modification time; -ENOSPC when the handheld refused it at the end.
  int store(const std::string& pc_path, const std::string& remote);

 private:
  std::function<bool()> caller_gone_;
};

}  // namespace qx_mount
