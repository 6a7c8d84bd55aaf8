/*
 * Sorts errno values into two DOS answers, counting overlong names and link loops as not found.
 */
#include "platform/dos/dos_codes.h"

#include <cerrno>

namespace dos {

int dos_error_from_errno(int error_number, int not_found) {
  switch (error_number) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return not_found;
    default:
      return DOS_ACCESS_DENIED;
  }
}

}  // namespace dos
