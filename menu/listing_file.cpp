#include "menu/listing_file.h"

#include <algorithm>
#include <optional>

#include "menu/menu_state.h"
#include "menu/qx_program.h"
#include "platform/dos/cp437.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_view.h"

namespace qxmenu {
namespace {

constexpr char CR = 13;
constexpr char LF = 10;
constexpr char CTRL_Z = 26;
constexpr int HEADER_LINES = 4;
constexpr std::size_t UTF8_LINE_LIMIT = 4 * TEXT_LIMIT;
constexpr const char* SCRATCH_FILE = "QXMENU.DQR";

// The Linux name the scratch file has: an existing entry that the DOS name
// matches in any case, else the name itself.
std::string scratch_file_path() {
  dos::ResolvedPath resolved;
  if (dos::resolve_dos_path(SCRATCH_FILE, resolved) == 0 && !resolved.linux_path.empty()) {
    return resolved.linux_path;
  }
  return SCRATCH_FILE;
}

void check(int dos_code) {
  if (dos_code != 0) throw ListingFileError{dos_code};
}

}  // namespace

bool TextLines::fill() {
  if (next_ < filled_) return true;
  if (ended_) return false;
  const int got = source_(buffer_, sizeof buffer_);
  if (got < 0) throw ListingFileError{-got};
  next_ = 0;
  filled_ = static_cast<std::size_t>(got);
  ended_ = got == 0;
  return got > 0;
}

bool TextLines::at_end() { return !fill() || buffer_[next_] == CTRL_Z; }

std::string TextLines::read_line() {
  std::string line;
  while (!at_end()) {
    const char ch = buffer_[next_++];
    if (ch == CR) {
      if (!at_end() && buffer_[next_] == LF) ++next_;
      break;
    }
    if (line.size() < UTF8_LINE_LIMIT) line.push_back(ch);
  }
  return line;
}

Listing read_listing(TextLines& lines) {
  for (int header = 0; header < HEADER_LINES; ++header) lines.read_line();
  Listing listing;
  // A line is known to be a name only once another follows it.
  std::optional<std::string> previous;
  while (!lines.at_end()) {
    std::string line = cut_text(dos::utf8_to_cp437(lines.read_line()));
    if (previous) {
      ++listing.name_count;
      if (listing.names.size() < LISTING_LIMIT) listing.names.push_back(std::move(*previous));
    }
    previous = std::move(line);
  }
  listing.last_line = previous.value_or("");
  return listing;
}

std::vector<std::string> offered_names(std::vector<std::string> names, const std::string& directory) {
  std::erase_if(names, [&directory](const std::string& name) { return !reaches_qx_whole(directory + name); });
  // std::string compares its bytes as unsigned values, and a text that is
  // the beginning of another comes first.
  std::sort(names.begin(), names.end());
  return names;
}

ListingRun run_listing(const std::string& mask, const kit::CommandWatch& watch) {
  ListingRun run;
  run.exit_code = kit::run_command(qx_arguments({mask, "/L"}), scratch_file_path(), watch);
  int handle = dos::NO_FILE_HANDLE;
  check(dos::open_for_reading(SCRATCH_FILE, handle));
  TextLines lines([handle](char* buffer, unsigned size) { return dos::read_file(handle, buffer, size); });
  try {
    run.listing = read_listing(lines);
  } catch (const ListingFileError&) {
    dos::close_file(handle);
    throw;
  }
  check(dos::close_file(handle));
  check(dos::delete_file(SCRATCH_FILE));
  return run;
}

}  // namespace qxmenu
