#include "transfer/console/progress.h"

#include <cmath>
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
  std::uint32_t started_at = 0;  // the tick at which the file started to move
  std::size_t column = 0;      // the cursor's column without the count, 0 first
};

ProgressLine line;

std::string percentage(std::uint32_t done, std::uint32_t size) {
  const std::uint64_t percent = std::uint64_t{done} * 100 / size;
  return " " + std::to_string(percent) + "%";
}

// Bytes as "512 B", "9.5 KiB", "480 KiB", "1.0 MiB", "12 MiB": a tenth
// below ten units, whole units above.
std::string amount(std::uint64_t bytes) {
  constexpr std::uint64_t KIB = 1024;
  if (bytes < KIB) return std::to_string(bytes) + " B";
  const bool mebibytes = bytes >= KIB * KIB;
  const std::uint64_t unit = mebibytes ? KIB * KIB : KIB;
  const std::string name = mebibytes ? " MiB" : " KiB";
  const std::uint64_t tenths = bytes * 10 / unit;
  if (tenths < 100) return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + name;
  return std::to_string(bytes / unit) + name;
}

// Seconds as "0:07", "12:30" or "1:02:03".
std::string duration(std::uint64_t seconds) {
  const auto two_digits = [](std::uint64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); };
  const std::uint64_t hours = seconds / 3600;
  const std::uint64_t minutes = seconds / 60 % 60;
  const std::string rest = two_digits(seconds % 60);
  if (hours == 0) return std::to_string(minutes) + ":" + rest;
  return std::to_string(hours) + ":" + two_digits(minutes) + ":" + rest;
}

// The count in full: the percentage, the bytes done of the size and, once
// the clock has moved and data has, the rate so far and the time left at it.
std::string full_count(std::uint32_t done) {
  std::string count = percentage(done, line.size) + " " + amount(done) + " of " + amount(line.size);
  const std::uint32_t elapsed = dos::read_ticks() - line.started_at;
  if (elapsed == 0 || done == 0) return count;
  const double rate = done * dos::TICKS_PER_SECOND / elapsed;  // bytes a second
  const auto left = static_cast<std::uint64_t>(std::ceil((line.size - done) / rate));
  return count + ", " + amount(static_cast<std::uint64_t>(rate)) + "/s, " + duration(left) + " left";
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

// The count in full where it fits on the line, else the percentage alone
// where that fits, else nothing.
std::string fitting(std::uint32_t done) {
  // The count keeps off the last column: a terminal that has written there
  // waits to wrap, and backspaces would no longer come back to the name.
  const std::size_t columns = static_cast<std::size_t>(dos::console_columns());
  for (const std::string& count : {full_count(done), percentage(done, line.size)}) {
    if (line.column + count.size() < columns) return count;
  }
  return "";
}

void show_count(const std::string& next) {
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
  line.started_at = dos::read_ticks();
  if (line.running) show_count(fitting(0));
}

void advance_progress(std::uint32_t done) {
  if (!line.running) return;
  const std::string count = fitting(done);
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
