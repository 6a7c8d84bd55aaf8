#include "mount/handheld_names.h"

#include "platform/dos/cp437.h"
#include "platform/dos/fold_upper.h"
#include "platform/dos/short_names.h"
#include "transfer/protocol/fetch.h"

namespace qx_mount {
namespace {

// Folding a DOS name also takes the accents off small letters (an e with
// acute becomes E): only ASCII letters may change, and only in case.
bool only_case_changed(std::string_view cp437, std::string_view folded) {
  for (std::size_t i = 0; i < cp437.size(); ++i) {
    const auto given = static_cast<unsigned char>(cp437[i]);
    if (given != static_cast<unsigned char>(folded[i]) && !(given >= 'a' && given <= 'z')) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> handheld_name(std::string_view utf8) {
  bool lossless = false;
  std::string name = dos::folded_cp437_name(utf8, lossless);
  if (!lossless || !dos::is_valid_short_name(name) || !only_case_changed(dos::utf8_to_cp437(utf8), name)) {
    return std::nullopt;
  }
  return name;
}

std::optional<std::string> shown_name(const std::string& cp437) {
  if (cp437.find('\0') != std::string::npos || !qx::listed_name_is_safe(cp437.c_str())) return std::nullopt;
  return dos::cp437_to_utf8(cp437);
}

std::string name_key(std::string_view utf8) {
  std::string key = dos::utf8_to_cp437(utf8);
  for (char& ch : key) ch = static_cast<char>(dos::fold_upper(static_cast<unsigned char>(ch)));
  return key;
}

}  // namespace qx_mount
