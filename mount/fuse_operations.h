#pragma once
#include <fuse.h>

#include "mount/handheld_folder.h"

// The file system calls of the mount, answered from one HandheldFolder
// (fuse's private data). What the protocol cannot do fails with EPERM.
namespace qx_mount {

fuse_operations folder_operations();

}  // namespace qx_mount
