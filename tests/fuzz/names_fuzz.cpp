// prepare_name and merge_name on any text. The first input byte picks the
// buffer (pc_name's 160 bytes or remote_name's 79), whether the name is on
// the PC (then the directory test runs, in the fuzzer's own folder) and the
// room merge_name gets; the second where the text splits into a pattern and
// a source name for merge_name.
//
// A prepared name stays within its buffer, is the typed name folded and cut
// at its first blank with at most "*.*" or "\*.*" added, has its name part
// behind the last "\" or ":", and prepares to itself again. A merged name
// stays within its room, is cut rather than overrun, holds only characters of
// the pattern and the name, and is the pattern itself when that has no
// wildcard.
#include <cstring>
#include <memory>
#include <string>

#include "platform/dos/fold_upper.h"
#include "tests/fuzz/fuzz_support.h"
#include "transfer/names/names.h"
#include "transfer/run/run_state.h"

namespace {

using fuzz::check;

std::unique_ptr<char[]> buffer_holding(const std::string& text, std::size_t capacity) {
  auto buffer = std::make_unique<char[]>(capacity);
  const std::size_t length = std::min(text.size(), capacity - 1);
  std::memcpy(buffer.get(), text.data(), length);
  buffer[length] = '\0';
  return buffer;
}

std::string folded_up_to_blank(const std::string& text) {
  std::string folded;
  for (const char c : text) {
    if (static_cast<unsigned char>(c) <= 32) break;
    folded += static_cast<char>(dos::fold_upper(static_cast<unsigned char>(c)));
  }
  return folded;
}

void check_prepared(std::string typed, std::size_t capacity, bool on_pc) {
  if (on_pc) {
    // The directory test looks the name up: only inside the fuzzer's folder.
    typed.resize(std::min(typed.size(), capacity - 1));
    typed.push_back('\0');
    fuzz::confine_name(reinterpret_cast<std::uint8_t*>(typed.data()), typed.size());
    typed.resize(std::strlen(typed.c_str()));
  }
  const auto buffer = buffer_holding(typed, capacity);
  const std::string given = buffer.get();
  qx::NameSpec name_view;
  qx::prepare_name(buffer.get(), capacity, name_view, on_pc);
  check(name_view.full == buffer.get() && name_view.capacity == capacity, "a name view over another buffer");
  check(std::memchr(buffer.get(), 0, capacity) != nullptr, "a prepared name without its NUL");
  const std::string prepared = buffer.get();
  const std::string base = folded_up_to_blank(given);
  check(prepared.compare(0, base.size(), base) == 0, "a prepared name that is not the typed one folded and cut");
  const std::string added = prepared.substr(std::min(base.size(), prepared.size()));
  check(added.empty() || added == "*.*" || added == "\\*.*", "a prepared name with more added than \"\\*.*\"");
  check(name_view.name_part <= prepared.size(), "a name part behind the name");
  check(name_view.name_part == 0 || prepared[name_view.name_part - 1] == '\\' || prepared[name_view.name_part - 1] == ':',
        "a name part that does not follow a \"\\\" or \":\"");
  check(prepared.find_first_of("\\:", name_view.name_part) == std::string::npos, "a name part holding a \"\\\" or \":\"");
  if (name_view.fits) {
    check(prepared.size() <= qx::MAX_NAME_CHARS, "a name that fits but passes 78 characters");
    check(name_view.name_part < prepared.size(), "a name that fits with an empty name part");
    const auto again = buffer_holding(prepared, capacity);
    qx::NameSpec name_view_again;
    qx::prepare_name(again.get(), capacity, name_view_again, on_pc);
    check(prepared == again.get() && name_view_again.name_part == name_view.name_part && name_view_again.fits,
          "a prepared name that changes when it is prepared again");
  }
}

void check_merged(const std::string& pattern, const std::string& name, std::size_t room) {
  const std::size_t whole_room = pattern.size() + name.size() + 1;
  const auto whole = std::make_unique<char[]>(whole_room);
  check(qx::merge_name(pattern.c_str(), name.c_str(), whole.get(), whole_room), "a merge that does not fit its room");
  const std::string merged = whole.get();
  check(merged.find_first_not_of(pattern + name) == std::string::npos, "a merged character from nowhere");
  if (pattern.find_first_of("?*") == std::string::npos) {
    check(merged == pattern, "a pattern without wildcards that is not used as it is");
  }
  const auto cut = std::make_unique<char[]>(room == 0 ? 1 : room);
  const bool fits = qx::merge_name(pattern.c_str(), name.c_str(), cut.get(), room);
  check(fits == (merged.size() < room), "a merge that says it fits when it does not, or the other way");
  if (room > 0) check(merged.compare(0, std::strlen(cut.get()), cut.get()) == 0 &&
                          std::strlen(cut.get()) == std::min(merged.size(), room - 1),
                      "a merge cut otherwise than at its room");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::sandbox();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t flags = data[0];
  std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
  text.resize(std::strlen(text.c_str()));  // names are NUL-terminated
  const std::size_t capacity = (flags & 1) != 0 ? qx::PC_NAME_SIZE : qx::REMOTE_NAME_SIZE;
  check_prepared(text, capacity, (flags & 2) != 0);

  const std::size_t split = std::min<std::size_t>(data[1], text.size());
  check_merged(text.substr(0, split), text.substr(split), flags >> 2);
  return 0;
}
