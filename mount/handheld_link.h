#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The protocol's operations as the mount uses them: nothing shown, the
// overwrite question answered with proceed (the user chose to write the
// file), a bounded wait, and each outcome as 0 or a negative errno.
namespace qx_mount {

class HandheldLink {
 public:
  // limit_ticks: how long an exchange waits for the handheld.
  explicit HandheldLink(std::uint32_t limit_ticks);
  ~HandheldLink();
  HandheldLink(const HandheldLink&) = delete;
  HandheldLink& operator=(const HandheldLink&) = delete;

  // The names matching pattern (code page 437); -EIO when the handheld did
  // not answer, -ENOENT when it reported an error instead of names.
  int list(const std::string& pattern, std::vector<std::string>& names);
  // The handheld file remote into the PC file pc_path (DOS paths, code page
  // 437), with the handheld's date; -ENOENT when it has no such file.
  int fetch(const std::string& remote, const std::string& pc_path);
  // The PC file pc_path onto the handheld as remote, dated by its
  // modification time; -ENOSPC when the handheld refused it at the end.
  int store(const std::string& pc_path, const std::string& remote);
};

}  // namespace qx_mount
