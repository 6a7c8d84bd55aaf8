#pragma once
#include <string>

// The pieces of QX's English output that tests put together to compare a
// run's output byte for byte.
namespace test_support {

// "\r", 39 blanks, "\r": the status line cleared.
std::string cleared();
// The status line cleared and "Waiting for connection ...".
std::string waiting();
// A number right-aligned in a four-character field.
std::string field(int number);
std::string file_count(int count);
// The batch summary: a tab, done " file(s) of " total " transferred".
std::string summary(int done, int total);
// The listing's count line.
std::string found(int count);
// A file's line from the waiting text on, with the connection closed after
// it: "Transmitting "/"Receiving ", the name, and the ending.
std::string file_line(const std::string& status, const std::string& name, const std::string& ending);
std::string failed(const std::string& message);  // " - Failed: " message CR LF
extern const std::string SUCCESSFUL;              // "... successful" CR LF


}  // namespace test_support
