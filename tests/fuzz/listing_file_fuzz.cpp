// QXMENU's reading of its scratch file QXMENU.DQR, whatever it holds: the
// first input byte is the size of the pieces the file is read in, the second
// (bit 7 set) the piece at which reading fails; the rest is the file.
//
// The lines are the same whatever the pieces, at most 200 of them, each at
// most 79 characters, each shown as it is read; a read error is the listing
// file error with its code; the names offered are lines of the listing
// (never its count line), sorted, each one that reaches QX whole.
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
  std::vector<std::string> lines;
  std::vector<std::string> shown;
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
    read.lines = qxmenu::read_listing_lines(lines, [&read](const std::string& line) { read.shown.push_back(line); });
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
  check(whole.lines.size() <= qxmenu::LISTING_LIMIT, "more than 200 listing lines");
  check(whole.shown == whole.lines, "lines shown otherwise than they are kept");
  for (const std::string& line : whole.lines) check(line.size() <= qxmenu::TEXT_LIMIT, "a line longer than 79");

  const Read pieces = read_in_pieces(file, piece, failing_piece);
  if (!pieces.failed) check(pieces.lines == whole.lines, "lines that depend on the pieces the file is read in");

  const std::vector<std::string> offered = qxmenu::offered_names(whole.lines);
  check(std::is_sorted(offered.begin(), offered.end()), "names offered out of order");
  check(offered.size() + 1 <= std::max<std::size_t>(whole.lines.size(), 1), "more names offered than listed");
  std::vector<std::string> names(whole.lines.begin(), whole.lines.end() - (whole.lines.empty() ? 0 : 1));
  std::sort(names.begin(), names.end());
  for (const std::string& name : offered) {
    check(qxmenu::reaches_qx_whole(name), "a name offered that cannot reach QX as one argument");
    check(std::binary_search(names.begin(), names.end(), name), "a name offered that the listing did not hold");
  }
  return 0;
}
