// QXMENU's reading of its scratch file QXMENU.DQR, whatever it holds: the
// first input byte is the size of the pieces the file is read in, the second
// (bit 7 set) the piece at which reading fails; the rest is the file.
//
// The listing is the same whatever the pieces: at most 200 names kept of
// those counted, each at most 79 characters, as is the last line; a read
// error is the listing file error with its code; the names offered are names
// of the listing (never its last line), sorted, each one that reaches QX
// whole.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "menu/listing_file.h"
#include "menu/menu_state.h"
#include "menu/qx_program.h"
#include "tests/support/fatal_check.h"

namespace {

using test_support::check;

constexpr int READ_ERROR = 5;

struct Read {
  qxmenu::Listing listing;
  bool failed = false;
};

Read read_in_pieces(const std::string& file, std::size_t piece, int failing_piece) {
  std::size_t at = 0;
  int pieces = 0;
  qxmenu::TextLines lines([&](char* buffer, unsigned size) {
    if (pieces++ == failing_piece) return -READ_ERROR;
    const std::size_t count = std::min<std::size_t>({file.size() - at, piece, size});
    std::memcpy(buffer, file.data() + at, count);
    at += count;
    return static_cast<int>(count);
  });
  Read read;
  try {
    read.listing = qxmenu::read_listing(lines);
  } catch (const qxmenu::ListingFileError& error) {
    check(error.dos_code == READ_ERROR, "a read error reported with another code");
    read.failed = true;
  }
  return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t piece = data[0] + 1u;
  const int failing_piece = (data[1] & 0x80) != 0 ? data[1] & 0x7F : -1;
  const std::string file(reinterpret_cast<const char*>(data + 2), size - 2);

  const Read whole = read_in_pieces(file, 1 << 16, -1);
  check(!whole.failed, "a read error where there was none");
  const qxmenu::Listing& listing = whole.listing;
  check(listing.names.size() <= qxmenu::LISTING_LIMIT, "more than 200 names kept");
  check(listing.names.size() == std::min(listing.name_count, qxmenu::LISTING_LIMIT), "names kept and counted differ");
  for (const std::string& line : listing.names) check(line.size() <= qxmenu::TEXT_LIMIT, "a name longer than 79");
  check(listing.last_line.size() <= qxmenu::TEXT_LIMIT, "a last line longer than 79");

  const Read pieces = read_in_pieces(file, piece, failing_piece);
  if (!pieces.failed) {
    check(pieces.listing.names == listing.names && pieces.listing.name_count == listing.name_count &&
              pieces.listing.last_line == listing.last_line,
          "a listing that depends on the pieces the file is read in");
  }

  const std::vector<std::string> offered = qxmenu::offered_names(listing.names, "");
  check(std::is_sorted(offered.begin(), offered.end()), "names offered out of order");
  check(offered.size() <= listing.names.size(), "more names offered than listed");
  std::vector<std::string> names = listing.names;
  std::sort(names.begin(), names.end());
  for (const std::string& name : offered) {
    check(qxmenu::reaches_qx_whole(name), "a name offered that cannot reach QX as one argument");
    check(std::binary_search(names.begin(), names.end(), name), "a name offered that the listing did not hold");
  }
  return 0;
}
