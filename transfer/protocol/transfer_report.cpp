/*
 * Holds the report that the transfer code talks to, a silent one until another is installed. A
 * ReportInForce remembers the report it displaces and puts it back, so nested ones must end in
 * reverse order.
 */
#include "transfer/protocol/transfer_report.h"

namespace qx {
namespace {

class SilentReport : public TransferReport {
 public:
  void waiting() override {}
  void closed() override {}
  void file_started(Direction, std::string_view, bool) override {}
  void progress_started(std::uint32_t) override {}
  void progress_advanced(std::uint32_t) override {}
  void file_ended(int) override {}
  // Declines, so nothing is overwritten without someone to ask.
  bool overwrite_agreed(Direction, std::string_view, bool) override { return false; }
  void overwrite_declined() override {}
  void operation_failed(int) override {}
};

SilentReport silent;
TransferReport* in_force = &silent;

}  // namespace

TransferReport& transfer_report() { return *in_force; }

ReportInForce::ReportInForce(TransferReport& report) : previous_(in_force) { in_force = &report; }

ReportInForce::~ReportInForce() { in_force = previous_; }

}  // namespace qx
