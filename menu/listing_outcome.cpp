#include "menu/listing_outcome.h"

#include "menu/menu_state.h"

namespace qxmenu {

std::string listing_outcome(const ListingRun& run, std::size_t offered, bool esc_pressed, const std::string& program) {
  if (run.exit_code < 0) return "QX could not be started: " + program;
  if (run.exit_code != 0) return "QX ended with exit code " + std::to_string(run.exit_code) + ".";
  // QX ends a wait that Esc broke off like an empty listing: only the key
  // tells the two apart.
  if (offered == 0) return esc_pressed ? "No answer from the Corvantix." : "Nothing to receive.";
  if (run.listing.name_count > LISTING_LIMIT) {
    return "The listing had " + std::to_string(run.listing.name_count) + " names; the first " +
           std::to_string(LISTING_LIMIT) + " are offered.";
  }
  return {};
}

}  // namespace qxmenu
