/*
 * Cleans up, then ends the process unless a replacement throws first.
 */
#include "transfer/run/program_end.h"

#include <cstdlib>

#include "platform/dos/way_out.h"

namespace qx {
namespace {

ProgramEnd program_end = nullptr;

}  // namespace

void set_program_end(ProgramEnd replacement) { program_end = replacement; }

void end_program(int code) {
  dos::leave_nothing_behind();
  // Were the replacement to return, the exit below would still end the process.
  if (program_end != nullptr) program_end(code);
  std::exit(code);
}

}  // namespace qx
