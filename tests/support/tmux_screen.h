#pragma once
#include <string>
#include <vector>

// A terminal of 80 x 25 that the tests type into and read back: a tmux
// server of its own, with one window running a shell command. A missing
// tmux is an error (the constructor throws), never a reason to pass.
namespace test_support {

class TmuxScreen {
 public:
  // name tells this screen's server apart from others running at the same
  // time; its configuration lies in folder.
  TmuxScreen(const std::string& folder, const std::string& name);
  ~TmuxScreen();
  TmuxScreen(const TmuxScreen&) = delete;
  TmuxScreen& operator=(const TmuxScreen&) = delete;

  // Runs the shell command in the window, in directory.
  void start(const std::string& command, const std::string& directory);
  std::string screen() const;
  // The screen's lines, the first row first.
  std::vector<std::string> lines() const;
  bool shows(const std::string& text) const;
  // Whether the screen came to show text, or came to be without it, in time.
  bool wait_for(const std::string& text) const;
  bool wait_until_gone(const std::string& text) const;
  // Keys by tmux's names ("Enter", "Down Escape"), or text typed as it is.
  void keys(const std::string& names) const;
  void type(const std::string& text) const;

 private:
  std::string tmux(const std::string& arguments) const;

  std::string folder_;
  std::string socket_;
  bool started_ = false;
};

// What the terminal shows once the bytes have been written to it.
std::string rendered(const std::string& bytes, const std::string& folder, const std::string& name);

// The lines of a captured screen.
std::vector<std::string> lines_of(const std::string& screen);

}  // namespace test_support
