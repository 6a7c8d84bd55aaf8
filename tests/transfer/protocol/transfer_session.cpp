#include "tests/transfer/protocol/transfer_session.h"

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <climits>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <stdexcept>

namespace qxtest {

std::string bin_dir() { return QX_BIN_DIR; }

std::string tests_dir() {
  return std::filesystem::canonical("/proc/self/exe").parent_path().string();
}

TransferSession::TransferSession()
    : pc_dir(scratch / "pc"), handheld_dir(scratch / "handheld"), cable(scratch / "cable") {
  std::filesystem::create_directory(pc_dir);
  std::filesystem::create_directory(handheld_dir);
  qx = english_qx(bin_dir(), pc_dir);
}

std::unique_ptr<Process> TransferSession::start_qx(const std::vector<std::string>& arguments,
                                                  long file_size_limit) {
  ProcessOptions options{{qx}, pc_dir, {{"QX_PORT", "cable:" + cable}}, file_size_limit};
  options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
  return std::make_unique<Process>(options);
}

Finished TransferSession::run_qx(const std::vector<std::string>& arguments) {
  const auto process = start_qx(arguments);
  process->close_input();
  if (!process->wait(seconds(120))) {
    process->stop();
    throw std::runtime_error("QX did not finish: " + process->output());
  }
  return {process->exit_code(), process->output()};
}

std::unique_ptr<Process> TransferSession::start_peer_server() {
  const std::string peer_qx = handheld("QX.COM");
  std::filesystem::copy_file(qx, peer_qx, std::filesystem::copy_options::overwrite_existing);
  return std::make_unique<Process>(
      ProcessOptions{{peer_qx, "/s"}, handheld_dir, {{"QX_PORT", "cable-peer:" + cable}}});
}

std::unique_ptr<Process> TransferSession::start_simulator(const std::vector<std::string>& options) {
  ProcessOptions run{{bin_dir() + "/corvantix-sim", "serve", handheld_dir, "--cable", cable}, "", {}};
  run.argv.insert(run.argv.end(), options.begin(), options.end());
  return std::make_unique<Process>(run);
}

std::unique_ptr<Process> TransferSession::start_requests(const std::vector<std::string>& script) {
  ProcessOptions run{{bin_dir() + "/corvantix-sim", "request", "--cable", cable}, handheld_dir, {}};
  run.argv.insert(run.argv.end(), script.begin(), script.end());
  return std::make_unique<Process>(run);
}

std::unique_ptr<Process> TransferSession::start_script(const std::vector<std::string>& steps) {
  ProcessOptions run{{tests_dir() + "/handheld-script"}, handheld_dir, {{"QX_PORT", "cable-peer:" + cable}}};
  run.argv.insert(run.argv.end(), steps.begin(), steps.end());
  return std::make_unique<Process>(run);
}

Finished end_with_escape(Process& server) {
  server.write_input("\x1b");
  if (!server.wait(seconds(120))) {
    server.stop();
    throw std::runtime_error("the server did not end on Esc: " + server.output());
  }
  return {server.exit_code(), server.output()};
}

void set_file_time(const std::string& path, int year, int month, int day, int hour, int minute, int second) {
  std::tm when{};
  when.tm_year = year - 1900;
  when.tm_mon = month - 1;
  when.tm_mday = day;
  when.tm_hour = hour;
  when.tm_min = minute;
  when.tm_sec = second;
  when.tm_isdst = -1;
  const utimbuf times{std::mktime(&when), std::mktime(&when)};
  if (utime(path.c_str(), &times) != 0) throw std::runtime_error("utime failed on " + path);
}

std::string dos_time_of(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return "missing";
  std::tm when{};
  localtime_r(&info.st_mtime, &when);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", when.tm_year + 1900, when.tm_mon + 1,
                when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec / 2 * 2);
  return text;
}

std::string pattern_bytes(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  unsigned state = seed * 2654435761u + 1;
  for (char& byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<char>(state >> 16);
  }
  return bytes;
}

}  // namespace qxtest
