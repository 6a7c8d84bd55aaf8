#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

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

// The lines behind the four that QX writes before the names, at most 200,
// each in code page 437 and cut at 79 characters, and handed to show as it
// is read. The last of them is QX's count line.
std::vector<std::string> read_listing_lines(TextLines& lines, const std::function<void(const std::string&)>& show);

// The names the receive list offers: every line but the count line that QX
// can be given as one name, sorted byte by byte.
std::vector<std::string> offered_names(std::vector<std::string> lines);

// Runs the listing of QX for mask into the scratch file, reads it (each line
// shown through show), closes and deletes it. Throws ListingFileError.
std::vector<std::string> run_listing(const std::string& mask, const std::function<void(const std::string&)>& show);

}  // namespace qxmenu
