/*
 * Parses captured terminal output to separate progress counts from ordinary text. The scan copies
 * bytes until a count begins, then follows its rewrites to the final erasure, and only a chain
 * that ends so is recorded and cut out. The other helpers check one chain's percentages and undo
 * the terminal's doubled CRs.
 */
#include "tests/transfer/front/progress_counts.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>

namespace front_test {
namespace {

// A count at text[at]: a blank, one to three digits and "%", and what
// follows them on the line up to the backspaces that rewrite or erase it.
bool count_at(const std::string& text, std::size_t at, std::size_t& length, int& value) {
  if (at >= text.size() || text[at] != ' ') return false;
  // At most three digits are taken, so in " 1000%" the scan stops on a digit and the "%" test
  // fails.
  std::size_t end = at + 1;
  while (end < text.size() && end - at <= 3 && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
  if (end == at + 1 || end >= text.size() || text[end] != '%') return false;
  const std::size_t details = text.find_first_of("\b\r\n", end + 1);
  length = (details == std::string::npos ? text.size() : details) - at;
  value = std::atoi(text.substr(at + 1, end - at - 1).c_str());
  return true;
}

std::size_t run_of(const std::string& text, std::size_t at, char ch) {
  std::size_t end = at;
  while (end < text.size() && text[end] == ch) ++end;
  return end - at;
}

}  // namespace

Stripped strip_counts(const std::string& raw) {
  Stripped out;
  std::size_t at = 0;
  while (at < raw.size()) {
    std::size_t length = 0;
    int value = 0;
    if (!count_at(raw, at, length, value)) {
      out.text += raw[at++];
      continue;
    }
    std::vector<int> chain{value};
    std::size_t end = at + length;
    for (;;) {
      const std::size_t backs = run_of(raw, end, '\b');
      std::size_t next_length = 0;
      // The erasing blanks can't pass for a rewrite, since a count needs a digit after its blank.
      if (backs == length && count_at(raw, end + backs, next_length, value)) {
        chain.push_back(value);
        end += backs + next_length;
        length = next_length;
        continue;
      }
      const bool erased = backs == length && run_of(raw, end + backs, ' ') >= length &&
                          run_of(raw, end + backs + length, '\b') >= length;
      if (erased) {
        out.shown.push_back(chain);
        // Skips the backspaces, blanks and backspaces, each as long as the last count: nine bytes
        // after " 0%".
        at = end + 3 * length;
      } else {
        // The chain is dropped and only one byte copied, so scanning resumes inside the rejected
        // count.
        out.text += raw[at++];
      }
      break;
    }
  }
  return out;
}

bool counts_rise(const std::vector<int>& count) {
  // Equal neighbours fail too: {0, 50, 50} is false, {0} true.
  return !count.empty() && count.front() == 0 && count.back() <= 100 &&
         std::adjacent_find(count.begin(), count.end(), std::greater_equal<int>()) == count.end();
}

std::string as_written(std::string stream) {
  for (std::size_t at = stream.find("\r\r\n"); at != std::string::npos; at = stream.find("\r\r\n", at + 2)) {
    stream.erase(at, 1);
  }
  return stream;
}

}  // namespace front_test
