#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>

// A fence around the DOS view, for server mode: while a root is set, every
// DOS path is resolved from that folder (a drive, a leading "\" and a
// relative name all start there), and a symbolic link whose target lies
// outside it is seen as a system entry, which is never listed or opened.
// The fence holds at each call, not only when a name is looked at: the root
// is held by a handle, and every Linux path of the view is opened beneath it
// (beneath.h), so that renaming entries meanwhile leads nowhere outside. A
// hard link inside the root to a file outside is that file: no path fence
// can tell it from any other.
namespace dos {

// root: a folder's canonical Linux path, or empty for no fence.
void set_view_root(const std::string& root);
const std::string& view_root();

// A hidden entry's name: a dot-file or dot-folder, "." and ".." aside.
bool is_hidden_name(std::string_view name);

// While set (server mode), the view never opens, creates, lists or enters a
// hidden entry (a Linux name starting with a dot), at any depth below where
// its names start: the root, else the current folder (for a path that
// climbs above it, below the folder that the two share). Both the path
// given and the real path of what was opened (/proc/self/fd) are judged, so
// that a symbolic link that leads into a hidden folder, or a rename between
// the look and the open, reaches nothing hidden; such a call fails with
// EXDEV, as one behind the fence does.
void set_hidden_withheld(bool withheld);

// Whether linux_path, its symbolic links followed, lies within what the view
// offers: within the root, and while hidden entries are withheld, through
// none of them; always true with neither. A path that does not exist is
// judged by the folder that would hold it.
bool inside_view_root(const std::string& linux_path);

// The Linux calls of the DOS view on a path that starts at the root: the
// plain calls while there is no fence, else beneath the root's handle (a
// path that leads out fails with EXDEV), and within the rule of
// set_hidden_withheld. A new file is created in the folder opened to hold
// it, its final symbolic link not followed. -1 or false with errno on
// failure.
int open_in_view(const std::string& linux_path, int flags, mode_t mode = 0);
bool stat_in_view(const std::string& linux_path, struct stat& facts);  // symbolic links followed
int unlink_in_view(const std::string& linux_path);

// The folder that holds the file linux_path stands for, the symbolic links
// of its final component followed, as a handle (O_PATH), and the file's name
// in it: what replacing the file has to act on. -1 with errno when there is
// no such folder, or the file would lie outside the fence.
int open_real_folder(const std::string& linux_path, std::string& name);

// Files that the view never opens, or never opens for writing nor replaces,
// judged by what was opened (its device and inode), not by a name: in server
// mode the cable, and the program file for writing. nullptr for none.
enum class Access { read, write };
using WithheldCheck = bool (*)(const struct stat& file, Access access);
void set_withheld_files(WithheldCheck check);
bool is_withheld(const struct stat& file, Access access);

}  // namespace dos
