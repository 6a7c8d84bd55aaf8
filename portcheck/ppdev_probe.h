#pragma once
#include <memory>
#include <string>

#include "portcheck/line_probe.h"

// A ppdev device opened and claimed step by step, so that the check can say
// which step failed, and then read for its lines.
namespace portcheck {

class PpdevProbe : public LineProbe {
 public:
  explicit PpdevProbe(int claimed_fd) : fd_(claimed_fd) {}
  ~PpdevProbe() override;
  PpdevProbe(const PpdevProbe&) = delete;
  PpdevProbe& operator=(const PpdevProbe&) = delete;

  // Reads the data register back (the PC's own lines) and the status register.
  std::optional<LinkLines> read_lines() override;

 private:
  int fd_;
};

enum class PpdevStep { OPEN, CLAIM };

struct PpdevAttempt {
  std::unique_ptr<PpdevProbe> probe;  // set when both steps passed
  PpdevStep failed_step = PpdevStep::OPEN;
  int error = 0;  // errno of the failed step; EBUSY: the claim waited too long
};

// The kernel makes a claim wait while another program holds the port; the
// wait is given up after claim_seconds.
PpdevAttempt open_and_claim(const std::string& device, unsigned claim_seconds);

}  // namespace portcheck
