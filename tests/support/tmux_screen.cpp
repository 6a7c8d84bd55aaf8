/*
 * Drives a real terminal by shell command lines that tmux() builds, each naming the same private
 * socket and configuration file. The constructor writes that configuration, start() opens the
 * session qx, and from then on keys go in through send-keys and the screen comes back through
 * capture-pane. The waits simply capture the screen again until the text is there or gone, so
 * start() has to come before them.
 */
#include "tests/support/tmux_screen.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "tests/support/patience.h"
#include "tests/support/wait_for.h"
#include "tests/support/files.h"
#include "tests/support/shell_command.h"

namespace test_support {
namespace {

// Each look at the screen starts a tmux client.
constexpr std::chrono::milliseconds LOOK_INTERVAL{20};

void run(const std::string& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

}  // namespace

TmuxScreen::TmuxScreen(const std::string& folder, const std::string& name)
    : folder_(folder), socket_("qx-" + name + "-" + std::to_string(::getpid())) {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) throw std::runtime_error("tmux is not installed");
  write_file(folder_ + "/tmux.conf", "set -g status off\n");
}

TmuxScreen::~TmuxScreen() {
  // Without a successful start() there is no server of this object to end.
  if (started_) static_cast<void>(std::system((tmux("kill-server") + " >/dev/null 2>&1").c_str()));
}

std::string TmuxScreen::tmux(const std::string& arguments) const {
  // The server, and so the window, without the test's own terminal size.
  return "env -u COLUMNS -u LINES tmux -u -L " + quoted(socket_) + " -f " + quoted(folder_ + "/tmux.conf") + " " +
         arguments;
}

void TmuxScreen::start(const std::string& command, const std::string& directory) {
  // The command is quoted once for the shell that runs tmux, and so reaches tmux as a single
  // argument.
  run(tmux("new-session -d -s qx -x 80 -y 25 -c " + quoted(directory) + " " + quoted(command)));
  started_ = true;
}

std::string TmuxScreen::screen() const { return output_of(tmux("capture-pane -p -t qx")); }

std::vector<std::string> TmuxScreen::lines() const { return lines_of(screen()); }

bool TmuxScreen::shows(const std::string& text) const { return screen().find(text) != std::string::npos; }

// A text that comes and goes between two looks can be missed.
bool TmuxScreen::wait_for(const std::string& text) const {
  return test_support::wait_for([&] { return shows(text); }, PATIENCE, LOOK_INTERVAL);
}

bool TmuxScreen::wait_until_gone(const std::string& text) const {
  return test_support::wait_for([&] { return !shows(text); }, PATIENCE, LOOK_INTERVAL);
}

void TmuxScreen::keys(const std::string& names) const { run(tmux("send-keys -t qx " + names)); }

// With -l tmux takes the text literally: "Enter" is typed as five letters, where keys() would
// press the key.
void TmuxScreen::type(const std::string& text) const { run(tmux("send-keys -t qx -l " + quoted(text))); }

// The screen returned still carries the mark, at the place where the bytes left the cursor. The
// server ends with the local terminal.
std::string rendered(const std::string& bytes, const std::string& folder, const std::string& name) {
  const std::string file = folder + "/" + name + ".bytes";
  write_file(file, bytes);
  TmuxScreen terminal(folder, name);
  // The mark after the bytes tells when they are all drawn; the shell then
  // waits, so that the window stays.
  const std::string mark = "[drawn]";
  terminal.start("cat " + quoted(file) + "; printf " + quoted(mark) + "; exec cat >/dev/null", folder);
  if (!terminal.wait_for(mark)) throw std::runtime_error("tmux never drew " + file);
  return terminal.screen();
}

// A newline at the very end adds no empty line: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> lines_of(const std::string& screen) {
  std::vector<std::string> lines;
  std::istringstream in(screen);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace test_support
