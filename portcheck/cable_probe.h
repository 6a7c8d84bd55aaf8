#pragma once
#include <cstdint>
#include <string>

#include "portcheck/line_probe.h"

// Watches both bytes of a virtual cable file without writing either: the
// check must not disturb the two ends that use it.
namespace portcheck {

class CableProbe : public LineProbe {
 public:
  explicit CableProbe(std::string path);
  ~CableProbe() override;
  CableProbe(const CableProbe&) = delete;
  CableProbe& operator=(const CableProbe&) = delete;

  std::optional<LinkLines> read_lines() override;

 private:
  bool map_file();
  std::string path_;
  std::uint8_t* bytes_ = nullptr;  // mapped for reading only
};

}  // namespace portcheck
