#pragma once
#include <memory>
#include <string>

#include "platform/port/cable_file.h"
#include "portcheck/line_probe.h"

// Watches both bytes of a virtual cable file without writing either: the
// check must not disturb the two ends that use it.
namespace portcheck {

class CableProbe : public LineProbe {
 public:
  explicit CableProbe(std::string path);

  std::optional<LinkLines> read_lines() override;

 private:
  std::string path_;
  std::unique_ptr<port::CableFile> watched_;
};

}  // namespace portcheck
