#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/kit/child.h"

// The scratch file QXMENU.DQR that the listing of QX is written into, read
// as a text file: a line ends at a carriage return (a line feed right after
// it belongs to that line end), and Ctrl-Z or the end of the data ends the
// file. QX writes it in UTF-8; its lines are kept in code page 437.
namespace qxmenu {

// Opening, reading, closing or deleting the scratch file failed; the program
// ends with the DOS error code as its exit code.
struct ListingFileError {
  int dos_code;
};

// Lines of text from a byte source. The source fills a buffer and returns
// the count, 0 at the end, or a negative DOS error code.
class TextLines {
 public:
  using Source = std::function<int(char* buffer, unsigned size)>;
  explicit TextLines(Source source) : source_(std::move(source)) {}

  bool at_end();
  // The next line's bytes without its line end; of a longer line the first
  // 316 are kept, room for 79 characters in UTF-8.
  std::string read_line();

 private:
  bool fill();

  Source source_;
  char buffer_[4096] = {};
  std::size_t next_ = 0;
  std::size_t filled_ = 0;
  bool ended_ = false;
};

// What QX listed: the lines behind the four that it writes before the names,
// each in code page 437 and cut at 79 characters. Every line but the last is
// a name; the last is QX's count line, or the text of the error that kept it
// from listing.
struct Listing {
  std::vector<std::string> names;  // the first 200 names, in QX's order
  std::size_t name_count = 0;      // every name QX listed
  std::string last_line;
};
Listing read_listing(TextLines& lines);

// The names the receive list offers: every name that QX can be given as one
// name once the mask's directory part is put before it, sorted byte by byte.
std::vector<std::string> offered_names(std::vector<std::string> names, const std::string& directory);

struct ListingRun {
  Listing listing;
  int exit_code = 0;  // QX's, -1 when it could not be started
};

// Runs the listing of QX for mask into the scratch file, telling watch what
// QX writes and which keys it gets; then reads the file, closes and deletes
// it. Throws ListingFileError.
ListingRun run_listing(const std::string& mask, const kit::CommandWatch& watch);

}  // namespace qxmenu
