/*
 * Converts names between the mount's UTF-8 and code page 437, giving an empty optional for a
 * refused name.
 */
#include "mount/handheld_names.h"

#include "platform/dos/cp437.h"
#include "platform/dos/fold_upper.h"
#include "platform/dos/short_names.h"
#include "transfer/protocol/fetch.h"

namespace qx_mount {

std::optional<std::string> handheld_name(std::string_view utf8) {
  std::string name = dos::own_short_name(utf8);
  if (name.empty()) return std::nullopt;
  return name;
}

std::optional<std::string> shown_name(const std::string& cp437) {
  // The NUL test comes first: c_str() would end the checked name there and hide the bytes behind
  // it.
  if (cp437.find('\0') != std::string::npos || !qx::handheld_can_hold(cp437.c_str())) return std::nullopt;
  return dos::cp437_to_utf8(cp437);
}

std::string name_key(std::string_view utf8) { return dos::fold_case_text(dos::utf8_to_cp437(utf8)); }

}  // namespace qx_mount
