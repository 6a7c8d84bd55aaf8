#include "platform/kit/picker.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/dos/cp437.h"
#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_directory.h"
#include "platform/dos/dos_find.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_wildcards.h"
#include "platform/dos/fold_upper.h"
#include "platform/kit/screen.h"
#include "platform/kit/window.h"

// The directory picker. It lists one directory at a time through the same DOS
// view of the Linux tree that QX searches, so every name it shows and every
// path it returns is one that QX resolves to the same file.
namespace kit {
namespace {

constexpr int FRAME_CELLS = 2;

struct PickerEntry {
  std::string dos_name;
  bool directory = false;
  std::uint32_t size = 0;
  std::uint16_t date = 0;
  std::uint16_t time = 0;
};

// The directory on show: its DOS path from the drive ("C:" for the root,
// else "C:\DIR\SUB") and the Linux path it stands for.
struct Place {
  std::string dos_path;
  std::string linux_path;
};

std::string folded(std::string_view text) {
  std::string result(text);
  for (char& ch : result) ch = static_cast<char>(dos::fold_upper(static_cast<unsigned char>(ch)));
  return result;
}

// Capitals of code page 437 with a small letter of their own.
unsigned char small_letter(unsigned char ch) {
  if (ch >= 'A' && ch <= 'Z') return static_cast<unsigned char>(ch - 'A' + 'a');
  switch (ch) {
    case 0x80: return 0x87;  // C cedilla
    case 0x8E: return 0x84;  // A diaeresis
    case 0x8F: return 0x86;  // A ring
    case 0x90: return 0x82;  // E acute
    case 0x92: return 0x91;  // AE
    case 0x99: return 0x94;  // O diaeresis
    case 0x9A: return 0x81;  // U diaeresis
    case 0xA5: return 0xA4;  // N tilde
    default: return ch;
  }
}

std::string in_small_letters(std::string_view text) {
  std::string result(text);
  for (char& ch : result) ch = static_cast<char>(small_letter(static_cast<unsigned char>(ch)));
  return result;
}

bool ends_in_separator(std::string_view mask) {
  return !mask.empty() && (mask.back() == '\\' || mask.back() == ':');
}

// Where the file part of a DOS path begins: after its last "\" or ":".
std::size_t file_part_start(std::string_view path) {
  const std::size_t separator = path.find_last_of("\\:");
  return separator == std::string_view::npos ? 0 : separator + 1;
}

std::string canonical(const std::string& linux_path) {
  char resolved[PATH_MAX];
  if (::realpath(linux_path.empty() ? "." : linux_path.c_str(), resolved) == nullptr) return {};
  return resolved;
}

// The DOS name under which a Linux directory shows the entry linux_name; the
// name itself in capitals when the directory cannot be read.
std::string dos_name_in(const std::string& linux_dir, const std::string& linux_name) {
  std::vector<dos::DosEntry> entries;
  if (dos::read_dos_directory(linux_dir, entries) == 0) {
    for (const dos::DosEntry& entry : entries) {
      if (entry.linux_name == linux_name) return entry.dos_name;
    }
  }
  return folded(dos::utf8_to_cp437(linux_name));
}

// The DOS path of an absolute, canonical Linux directory, component by
// component from the root.
std::string dos_path_of(const std::string& linux_dir) {
  std::string dos_path = "C:";
  std::string parent = "/";
  std::size_t start = 1;
  while (start < linux_dir.size()) {
    std::size_t end = linux_dir.find('/', start);
    if (end == std::string::npos) end = linux_dir.size();
    const std::string component = linux_dir.substr(start, end - start);
    dos_path += '\\';
    dos_path += dos_name_in(parent, component);
    parent += (parent == "/" ? "" : "/") + component;
    start = end + 1;
  }
  return dos_path;
}

// The place of a Linux directory; false when it is none.
bool place_of(const std::string& linux_dir, Place& place) {
  place.linux_path = canonical(linux_dir);
  struct stat status = {};
  if (place.linux_path.empty() || ::stat(place.linux_path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    return false;
  }
  place.dos_path = dos_path_of(place.linux_path);
  return true;
}

std::string full_name(const Place& place, std::string_view dos_name) {
  std::string name = place.dos_path + '\\' + std::string(dos_name);
  if (dos_name.find('.') == std::string_view::npos) name += '.';
  return name;
}

// The directory's subdirectories but "." (the root has no "..") and its
// files that match file_part: directories first, each group in name order.
// A hidden or system entry is offered only as a directory to move into:
// attributes with ATTR_HIDDEN find hidden directories, never such files.
int list_entries(const Place& place, std::string_view file_part, std::uint8_t attributes,
                 std::vector<PickerEntry>& entries) {
  entries.clear();
  dos::FindData found;
  int result = dos::find_first(place.dos_path + "\\*.*", attributes, found);
  if (result == dos::DOS_FILE_NOT_FOUND || result == dos::DOS_NO_MORE_FILES) return 0;
  if (result != 0) return result;
  for (; result == 0; result = dos::find_next(found)) {
    const std::string_view name(found.name);
    const bool directory = (found.attribute & dos::ATTR_DIRECTORY) != 0;
    if ((found.attribute & dos::ATTR_VOLUME) != 0) continue;
    if (directory) {
      if (name == ".") continue;
    } else if ((found.attribute & (dos::ATTR_HIDDEN | dos::ATTR_SYSTEM)) != 0 ||
               !dos::dos_name_matches(file_part, name)) {
      continue;
    }
    entries.push_back(PickerEntry{std::string(name), directory, found.size, found.date, found.time});
  }
  std::sort(entries.begin(), entries.end(), [](const PickerEntry& a, const PickerEntry& b) {
    if (a.directory != b.directory) return a.directory;
    return a.dos_name < b.dos_name;
  });
  return 0;
}

// A line of the list: the name, and with directory details the size ("<dir>"
// for a directory), the date as month/day/year and the time on a 12-hour
// clock.
std::string entry_line(const PickerEntry& entry, bool details) {
  const std::string name = entry.directory ? entry.dos_name : in_small_letters(entry.dos_name);
  if (!details) return name;
  const unsigned year = (1980u + (entry.date >> 9)) % 100u;
  const unsigned month = (entry.date >> 5) & 0x0Fu;
  const unsigned day = entry.date & 0x1Fu;
  const unsigned hours = entry.time >> 11;
  const unsigned minutes = (entry.time >> 5) & 0x3Fu;
  const unsigned clock_hours = hours % 12u == 0 ? 12u : hours % 12u;
  const std::string size = entry.directory ? "<dir>" : std::to_string(entry.size);
  char line[64];
  std::snprintf(line, sizeof line, "%-12s %10s %02u/%02u/%02u %2u:%02u%c", name.c_str(), size.c_str(), month,
                day, year, clock_hours, minutes, hours < 12 ? 'a' : 'p');
  return line;
}

int first_file(const std::vector<PickerEntry>& entries) {
  const auto file = std::find_if(entries.begin(), entries.end(), [](const PickerEntry& e) { return !e.directory; });
  return file == entries.end() ? 1 : static_cast<int>(file - entries.begin()) + 1;
}

enum class ListEnd { File, Directory, Nothing, NoMemory, NoRoom };

// Shows the entries in a window at (left, top) and lets the user pick one;
// chosen is the picked entry's number.
ListEnd pick_from(const std::vector<PickerEntry>& entries, std::string_view header, int left, int top, int bottom,
                  const Colours& colours, std::uint16_t& chosen) {
  const bool details = pick_settings().directory_details;
  std::vector<std::string> lines;
  lines.reserve(entries.size());
  int widest = static_cast<int>(header.size());
  for (const PickerEntry& entry : entries) {
    lines.push_back(entry_line(entry, details));
    widest = std::max(widest, static_cast<int>(lines.back().size()));
  }
  const int width = std::min(widest + FRAME_CELLS, SCREEN_COLUMNS - left + 1);
  const int rows = std::min(static_cast<int>(entries.size()), bottom - top + 1 - FRAME_CELLS);
  if (left < 1 || top < 1 || width < FRAME_CELLS + 1 || rows < 1) return ListEnd::NoRoom;

  const WindowStyle style{true, true, false, colours.window, colours.frame, colours.header};
  Window* window = make_window(left, top, left + width - 1, top + rows + FRAME_CELLS - 1, style, header);
  if (window == nullptr) return ListEnd::NoMemory;
  if (!show_window(window)) {
    release_window(window);
    return ListEnd::NoMemory;
  }
  const int count = static_cast<int>(entries.size());
  const auto item_text = [&lines](int item) { return lines[static_cast<std::size_t>(item - 1)]; };
  const auto item_is_directory = [&entries](int item) { return entries[static_cast<std::size_t>(item - 1)].directory; };
  if (chosen < 1 || chosen > count) chosen = static_cast<std::uint16_t>(first_file(entries));
  int first_shown = 1;
  pick_in_window(window, item_text, count, colours, chosen, first_shown, item_is_directory);
  const bool selected = pick_selected();
  erase_top_window();
  release_window(window);
  if (!selected) return ListEnd::Nothing;
  return entries[static_cast<std::size_t>(chosen - 1)].directory ? ListEnd::Directory : ListEnd::File;
}

// What a DOS error in reaching a folder means to the picker's caller.
int unreachable(int dos_error) { return dos_error == dos::DOS_ACCESS_DENIED ? PICK_ACCESS_DENIED : PICK_NO_PATH; }

// Lists the place with file_part, a directory after the other as the user
// picks them, until a file is picked or the pick ends.
int browse(Place place, const std::string& file_part, std::uint8_t attributes, int left, int top, int bottom,
           const Colours& colours, std::string& picked, std::uint16_t& position) {
  std::uint16_t chosen = position;
  for (;;) {
    std::vector<PickerEntry> entries;
    const int result = list_entries(place, file_part, attributes, entries);
    if (result == dos::DOS_PATH_NOT_FOUND || result == dos::DOS_ACCESS_DENIED) return unreachable(result);
    if (result != 0) return result;
    if (entries.empty()) return PICK_NO_FILES;
    const std::string header = ' ' + place.dos_path + '\\' + file_part + ' ';
    switch (pick_from(entries, header, left, top, bottom, colours, chosen)) {
      case ListEnd::Nothing:
        return PICK_DONE;
      case ListEnd::NoMemory:
        return PICK_NO_MEMORY;
      case ListEnd::NoRoom:
        return PICK_NO_ROOM;
      case ListEnd::File:
        picked = full_name(place, entries[chosen - 1u].dos_name);
        position = chosen;
        return PICK_DONE;
      case ListEnd::Directory: {
        dos::ResolvedPath resolved;
        if (dos::resolve_dos_path(place.dos_path + '\\' + entries[chosen - 1u].dos_name, resolved) != 0 ||
            !place_of(resolved.linux_path, place)) {
          return PICK_NO_PATH;
        }
        chosen = 0;  // a new directory opens on its first file
        break;
      }
    }
  }
}

// A mask without wildcards that is no directory: an existing file is the
// pick, any other name a new file.
int name_without_list(const std::string& mask, std::string& picked) {
  dos::ResolvedPath resolved;
  if (dos::resolve_dos_path(mask, resolved) != 0) return PICK_NO_PATH;
  Place place;
  if (!place_of(resolved.linux_dir, place)) return PICK_NO_PATH;
  const std::size_t slash = resolved.linux_path.find_last_of('/');
  const std::string linux_name = resolved.linux_path.substr(slash == std::string::npos ? 0 : slash + 1);
  if (resolved.exists) {
    picked = full_name(place, dos_name_in(place.linux_path, linux_name));
    return PICK_DONE;
  }
  picked = place.dos_path + '\\' + folded(resolved.final_part);
  return PICK_NEW_FILE;
}

}  // namespace

int pick_directory(std::string_view mask_given, std::uint8_t attributes, int left, int top, int bottom,
                   const Colours& colours, std::string& picked, std::uint16_t& position) {
  picked.clear();
  // An empty mask lists the current directory.
  const std::string mask = mask_given.empty() ? std::string("*.*") : folded(mask_given);
  dos::ResolvedPath resolved;
  Place place;
  if (dos::has_wildcard(mask)) {
    if (const int error = dos::resolve_dos_path(mask, resolved); error != 0) return unreachable(error);
    if (!place_of(resolved.linux_dir, place)) return PICK_NO_PATH;
    return browse(place, mask.substr(file_part_start(mask)), attributes, left, top, bottom, colours, picked,
                  position);
  }
  // Tried as a directory first.
  const std::string as_directory = mask + (ends_in_separator(mask) ? "" : "\\") + "*.*";
  if (dos::resolve_dos_path(as_directory, resolved) == 0 && place_of(resolved.linux_dir, place)) {
    return browse(place, "*.*", attributes, left, top, bottom, colours, picked, position);
  }
  if (ends_in_separator(mask)) return PICK_NO_PATH;
  return name_without_list(mask, picked);
}

}  // namespace kit
