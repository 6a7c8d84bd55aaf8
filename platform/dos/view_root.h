#pragma once
#include <string>

// A fence around the DOS view, for server mode: while a root is set, every
// DOS path is resolved from that folder (a drive, a leading "\" and a
// relative name all start there), and a symbolic link whose target lies
// outside it is seen as a system entry, which is never listed or opened.
namespace dos {

// root: a folder's canonical Linux path, or empty for no fence.
void set_view_root(const std::string& root);
const std::string& view_root();

// Whether linux_path, its symbolic links followed, lies within the root;
// always true while none is set. A path that does not exist is judged by
// the folder that would hold it.
bool inside_view_root(const std::string& linux_path);

}  // namespace dos
