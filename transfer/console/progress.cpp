#include "transfer/console/progress.h"

#include <string>

#include "platform/dos/clock.h"
#include "platform/dos/console.h"

namespace qx {
namespace {

struct ProgressLine {
  bool running = false;        // a file's data moves and its count may show
  std::uint32_t size = 0;      // the file's size in bytes
  std::string shown;           // the count as it stands on the line now
  std::uint32_t shown_at = 0;  // the tick at which it was written
  std::size_t column = 0;      // the cursor's column without the count, 0 first
};

ProgressLine line;

std::string percentage(std::uint32_t done, std::uint32_t size) {
  const std::uint64_t percent = std::uint64_t{done} * 100 / size;
  return " " + std::to_string(percent) + "%";
}

// Backs over the count shown, writes the next one in its place and blanks
// what is left of the old one.
std::string replacement(std::size_t old_length, const std::string& next) {
  std::string bytes(old_length, '\b');
  bytes += next;
  if (old_length > next.size()) {
    const std::size_t rest = old_length - next.size();
    bytes.append(rest, ' ');
    bytes.append(rest, '\b');
  }
  return bytes;
}

void show_count(const std::string& count) {
  // The count keeps off the last column: a terminal that has written there
  // waits to wrap, and backspaces would no longer come back to the name.
  const std::size_t columns = static_cast<std::size_t>(dos::console_columns());
  const std::string next = line.column + count.size() < columns ? count : std::string();
  if (next == line.shown) return;
  dos::console_write(replacement(line.shown.size(), next));
  line.shown = next;
  line.shown_at = dos::read_ticks();
}

}  // namespace

void start_progress(std::uint32_t size) {
  erase_progress();
  line.running = size > 0 && dos::console_is_terminal();
  line.size = size;
  if (line.running) show_count(percentage(0, size));
}

void advance_progress(std::uint32_t done) {
  if (!line.running) return;
  const std::string count = percentage(done, line.size);
  if (count == line.shown) return;
  if (!line.shown.empty() && dos::read_ticks() - line.shown_at < PROGRESS_TICKS) return;
  show_count(count);
}

void erase_progress() {
  line.running = false;
  if (line.shown.empty()) return;
  dos::console_write(replacement(line.shown.size(), std::string()));
  line.shown.clear();
}

void follow_console_text(std::string_view cp437) {
  for (const char ch : cp437) {
    switch (ch) {
      case '\r': case '\n': line.column = 0; break;
      case '\b': if (line.column > 0) --line.column; break;
      case '\t': line.column += 8 - line.column % 8; break;
      case '\a': break;
      default: ++line.column; break;
    }
  }
}

}  // namespace qx
