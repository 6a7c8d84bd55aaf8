/*
 * Turns a program path, an argument list and NAME=VALUE strings into the argv and settings that
 * the test support's child processes take, and starts the program on pipes, in the background or
 * on a pseudo-terminal. A language-switched copy is made by running that copy once, so the built
 * program keeps its own language.
 */
#include "tests/transfer/front/front_support.h"

#include <utility>

namespace front_test {
namespace {

using Settings = std::vector<std::pair<std::string, std::string>>;

Settings settings_of(const std::vector<std::string>& environment) {
  Settings settings;
  for (const std::string& setting : environment) {
    // Only the first = splits, so a value may contain more of them; a setting without one becomes
    // a name with an empty value.
    const std::size_t equals = setting.find('=');
    settings.emplace_back(setting.substr(0, equals), equals == std::string::npos ? "" : setting.substr(equals + 1));
  }
  return settings;
}

std::vector<std::string> argv_of(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

}  // namespace

std::string built_program() { return QX_BIN_DIR "/QX.COM"; }

std::string program_copy(const std::string& dir, const std::string& language_switch) {
  std::string copy = dir + "/QX.COM";
  // The copy is run next, so it needs its execute bits.
  write_file(copy, read_file(built_program()), 0755);
  if (!language_switch.empty()) run(copy, {language_switch}, dir);
  return copy;
}

QxEnded run(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
            std::string_view input, const std::vector<std::string>& environment) {
  return test_support::run_program({argv_of(program, args), dir, settings_of(environment)}, input);
}

Background::Background(const std::string& program, const std::vector<std::string>& args, const std::string& dir)
    : process_({argv_of(program, args), dir, {}}) {
  process_.close_input();
}

// The exit code is read only once the process has ended.
int Background::wait_exit() { return process_.wait(test_support::PATIENCE) ? process_.exit_code() : -1; }

PtySession::PtySession(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
                       const std::string& stdout_file, const std::vector<std::string>& environment)
    : PtyProcess([&] {
        test_support::PtyOptions options;
        options.argv = argv_of(program, args);
        options.directory = dir;
        options.environment = settings_of(environment);
        options.stdout_file = stdout_file;
        return options;
      }()) {}

}  // namespace front_test
