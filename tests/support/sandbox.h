#pragma once
#include <string>

namespace test_support {

// The folder that in-process runs of QX work in (under /tmp), the current directory while
// they run: it holds files A.TXT, EMPTY and a folder SUB with B.TXT. After
// each run restore() puts them back and removes anything else.
class Sandbox {
 public:
  Sandbox();
  void restore();
  const std::string& path() const { return path_; }
  // Open descriptors of the process, to find any that a run left open.
  static int open_descriptors();

 private:
  std::string path_;
};
Sandbox& sandbox();

}  // namespace test_support
