#pragma once
#include <cstdint>
#include <string_view>

#include "transfer/link/direction.h"

// What the operations have to tell while they run: the wait for the
// handheld, each file's line, its progress and result, and the question
// before a file is overwritten. QX shows it on its console; a program that
// prints nothing of QX's gives a report of its own.
namespace qx {

class TransferReport {
 public:
  virtual ~TransferReport() = default;
  // The connection is open and the wait for the handheld begins (again).
  virtual void waiting() = 0;
  // The connection is closed.
  virtual void closed() = 0;
  // A file's line begins under name. from_handheld: the name, or a part of
  // it, came from the handheld.
  virtual void file_started(Direction direction, std::string_view name, bool from_handheld) = 0;
  virtual void progress_started(std::uint32_t size) = 0;
  virtual void progress_advanced(std::uint32_t done) = 0;
  // The file's outcome (exchange.h): 0 or OUTCOME_DONE when it passed.
  virtual void file_ended(int outcome) = 0;
  // The file name exists where it is to go: whether to overwrite it. A file
  // not to be overwritten ends quietly, with overwrite_declined once the
  // other side knows.
  virtual bool overwrite_agreed(Direction direction, std::string_view name, bool from_handheld) = 0;
  virtual void overwrite_declined() = 0;
  // An operation failed outside any file's line, with this outcome.
  virtual void operation_failed(int outcome) = 0;
};

// The report in force; there is always one (by default, one that tells
// nothing and agrees to nothing).
TransferReport& transfer_report();

// Puts a report in force for as long as it lives.
class ReportInForce {
 public:
  explicit ReportInForce(TransferReport& report);
  ~ReportInForce();
  ReportInForce(const ReportInForce&) = delete;
  ReportInForce& operator=(const ReportInForce&) = delete;

 private:
  TransferReport* previous_;
};

}  // namespace qx
