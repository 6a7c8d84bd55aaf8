/*
 * Turns the events of a transfer into console output: a status while waiting, a line per file with
 * its progress, and a closing word on success or failure. The one report object holds no state of
 * its own, so what a line looks like depends on the order in which the events arrive. Outcome
 * codes double as message numbers, which the assertions below hold in place.
 */
#include "transfer/front/console_report.h"

#include "transfer/console/console_output.h"
#include "transfer/console/progress.h"
#include "transfer/link/exchange.h"

namespace qx {
namespace {

// The message that tells a failed outcome: each code the link and the
// protocol fail with is the number of its message.
constexpr MessageId outcome_message(int outcome) { return static_cast<MessageId>(outcome); }
// Renumbering either the outcomes or the messages stops the build here instead of printing the
// wrong text.
static_assert(outcome_message(OUTCOME_BAD_NAME) == MSG_BAD_NAME);
static_assert(outcome_message(OUTCOME_COMMS) == MSG_COMMS);
static_assert(outcome_message(OUTCOME_NO_OPEN) == MSG_NO_OPEN);
static_assert(outcome_message(OUTCOME_NO_CREATE) == MSG_NO_CREATE);
static_assert(outcome_message(OUTCOME_DISK_FULL) == MSG_DISK_FULL);

// Names that came from the handheld go through write_received_text, those of the PC through
// write_text.
void write_name(std::string_view name, bool from_handheld) {
  if (from_handheld) {
    write_received_text(name);
  } else {
    write_text(name);
  }
}

class ConsoleReport : public TransferReport {
 public:
  void waiting() override { show_status(MSG_WAITING); }
  void closed() override { clear_line(); }

  void file_started(Direction direction, std::string_view name, bool from_handheld) override {
    show_status(direction == Direction::send ? MSG_TRANSMITTING : MSG_RECEIVING);
    write_name(name, from_handheld);
  }

  void progress_started(std::uint32_t size) override { start_progress(size); }
  void progress_advanced(std::uint32_t done) override { advance_progress(done); }

  // "... successful", nothing for OUTCOME_QUIET, or " - Failed: " and the
  // outcome's message.
  void file_ended(int outcome) override {
    // Both 0 and OUTCOME_DONE (1) count as success. OUTCOME_QUIET (2) falls through both tests and
    // prints nothing, while 7 prints the failure text and then message 7.
    if (outcome == 0 || outcome == OUTCOME_DONE) {
      print_message(MSG_SUCCESSFUL);
    } else if (outcome > OUTCOME_QUIET) {
      print_message(MSG_FAILED);
      print_message(outcome_message(outcome));
    }
  }

  bool overwrite_agreed(Direction, std::string_view name, bool from_handheld) override {
    // A status may still stand on the line, so it is cleared before the name and the question are
    // written.
    clear_line();
    write_name(name, from_handheld);
    return ask_overwrite();
  }
  void overwrite_declined() override { new_line(); }

  void operation_failed(int outcome) override { print_message(outcome_message(outcome)); }
};

}  // namespace

TransferReport& console_report() {
  // Built on the first call and shared by later ones, so the reference stays valid until the
  // program ends.
  static ConsoleReport report;
  return report;
}

}  // namespace qx
