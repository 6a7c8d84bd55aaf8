/*
 * Builds expected console text from small pieces: field pads numbers, file_count adds the noun,
 * and the line builders join these with the status-line texts.
 */
#include "tests/support/expected_output.h"

namespace test_support {

const std::string SUCCESSFUL = "... successful\r\n";

std::string cleared() { return "\r" + std::string(39, ' ') + "\r"; }
std::string waiting() { return cleared() + "Waiting for connection ..."; }

// Pads on the left only: 7 gets three blanks before it, while 12345 is already wider than four
// characters and stays whole.
std::string field(int number) {
  std::string digits = std::to_string(number);
  return digits.size() < 4 ? std::string(4 - digits.size(), ' ') + digits : digits;
}

std::string file_count(int count) { return field(count) + (count == 1 ? " file" : " files"); }

std::string summary(int done, int total) {
  return "\t" + file_count(done) + " of " + field(total) + " transferred\r\n";
}

std::string found(int count) { return "\t" + file_count(count) + " found\r\n"; }

std::string file_line(const std::string& status, const std::string& name, const std::string& ending) {
  return waiting() + cleared() + status + name + ending + cleared();
}

std::string failed(const std::string& message) { return " - Failed: " + message + "\r\n"; }

}  // namespace test_support
