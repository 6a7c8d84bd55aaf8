#pragma once
#include <sys/stat.h>

#include "platform/dos/view_root.h"

// The files this run of QX uses itself: the cable in use, and the running
// program file (/proc/self/exe), which nothing that comes over the link may
// replace or write, and the handheld may not fetch the cable either.
namespace qx {

// Whether file is one of them for that access (a read of the program is no harm).
bool is_own_file(const struct stat& file, dos::Access access);

// For as long as it lives, every open of the DOS view withholds them, judged
// by what was opened (dos::set_withheld_files): for server mode and for
// every fetch, so that a received file never takes their place.
class OwnFilesWithheld {
 public:
  OwnFilesWithheld();
  ~OwnFilesWithheld();
  OwnFilesWithheld(const OwnFilesWithheld&) = delete;
  OwnFilesWithheld& operator=(const OwnFilesWithheld&) = delete;
};

}  // namespace qx
