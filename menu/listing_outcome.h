#pragma once
#include <cstddef>
#include <string>

#include "menu/listing_file.h"

// What the receive list tells the user about a listing before it offers its
// names: why there is nothing to offer, or that not everything is offered.
// QX's own lines stay in the listing window above it and give the details.
namespace qxmenu {

// Empty when the names offered are all that QX listed.
std::string listing_outcome(const ListingRun& run, std::size_t offered, bool esc_pressed, const std::string& program);

}  // namespace qxmenu
