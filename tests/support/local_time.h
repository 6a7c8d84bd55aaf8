#pragma once
#include <ctime>
#include <string>

// Moments in the machine's local time, as file dates are kept and shown.
namespace test_support {

std::time_t local_time(int year, int month, int day, int hour, int minute, int second = 0);
// Sets a file's modification (and access) time; throws when it cannot.
void set_file_time(const std::string& path, int year, int month, int day, int hour, int minute, int second = 0);
// A file's modification time as a DOS directory keeps it, in even seconds:
// "YYYY-MM-DD HH:MM:SS"; "missing" when there is no such file.
std::string dos_time_of(const std::string& path);

}  // namespace test_support
