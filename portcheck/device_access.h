#pragma once
#include <sys/types.h>

#include <string>

// What a device file is and who may open it, told in words a user can act on.
namespace portcheck {

struct DeviceFacts {
  int error = 0;  // errno of stat; 0 when the file was examined
  mode_t mode = 0;
  dev_t device = 0;
  uid_t owner = 0;
  gid_t group = 0;
  off_t size = 0;
};

DeviceFacts examine_file(const std::string& path);
// For instance "character device 99:0, owner root, group lp, mode crw-rw----".
std::string describe_device(const DeviceFacts& facts);
std::string user_name(uid_t user);

// What to do so that the running user may open a file of that group.
std::string permission_remedy(const DeviceFacts& facts, const std::string& path);

}  // namespace portcheck
