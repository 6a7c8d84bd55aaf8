#pragma once
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

// Opening a name beneath a folder held by a handle, so that what is opened
// lies inside it at the moment of the open, whatever another program renames
// meanwhile: no step leaves the folder, neither by "..", nor by an absolute
// name, nor by a symbolic link (one that stays inside, by a relative path,
// is followed), and no magic link of /proc is followed.
namespace dos {

// As the kernel allows: more symbolic links on one way is a loop (ELOOP).
constexpr int MOST_LINKS = 40;

// The components of a Linux path between its "/", in order; empty ones
// (a leading, doubled or final "/") left out.
std::vector<std::string_view> path_components(std::string_view path);

// The text of the symbolic link name in folder ("" for the link that an
// O_PATH descriptor is); false when it is no link or cannot be read.
bool read_link(int folder, const char* name, std::string& text);

// openat() of relative beneath folder: the new descriptor, or -1 with errno
// set (EXDEV for a step that would leave the folder). Through openat2 where
// the kernel has it and lets it be called, else (ENOSYS, or EPERM from a
// seccomp filter, remembered for the rest of the run) by open_beneath_by_walk.
int open_beneath(int folder, std::string_view relative, int flags, mode_t mode = 0);

// The same by a walk of one component at a time, each opened with O_NOFOLLOW
// from the one before and a symbolic link read and followed by hand; ".."
// goes back to the folder the walk came from. For kernels without openat2.
int open_beneath_by_walk(int folder, std::string_view relative, int flags, mode_t mode = 0);

}  // namespace dos
