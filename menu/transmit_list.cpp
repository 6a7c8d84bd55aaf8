#include "menu/transmit_list.h"

#include <algorithm>

#include "menu/batch_run.h"
#include "menu/list_windows.h"
#include "menu/qx_program.h"
#include "platform/dos/dos_codes.h"
#include "platform/kit/key_wait.h"
#include "platform/kit/picker.h"

namespace qxmenu {
namespace {

// QX never sends a hidden or system file (a Linux dot-file, a device, a
// FIFO), so the picker does not offer one: a pick would only fail. Hidden
// folders are offered to move into, for the files in them. Volume labels are
// never offered.
constexpr std::uint8_t PICK_ATTRIBUTES =
    dos::ATTR_READ_ONLY | dos::ATTR_HIDDEN | dos::ATTR_VOLUME | dos::ATTR_DIRECTORY | dos::ATTR_ARCHIVE;
constexpr unsigned char LIST_ATTRIBUTE = 0x07;
constexpr int NAME_COLUMN = 3;

const Batch TRANSMIT{"Transmit Files to Corvantix", "Abort File Transmission", "File Transmission", "Transmitting",
                     "/T"};

std::string picker_failure(int code, const std::string& picked) {
  switch (code) {
    case kit::PICK_NO_PATH: return "Path not found";
    case kit::PICK_ACCESS_DENIED: return "Access denied";
    case kit::PICK_NO_FILES: return "No matching files";
    case kit::PICK_NEW_FILE: return picked + " is a new file";
    case kit::PICK_NO_MEMORY: return "Insufficient memory";
    default: return "DOS critial Error";
  }
}

bool already_chosen(const MenuState& state, const std::string& name) {
  return std::find(state.chosen_files.begin(), state.chosen_files.end(), name) != state.chosen_files.end();
}

}  // namespace

void run_transmit_list(MenuState& state) {
  ListWindows windows;
  kit::Window* list_window = windows.show(45, 1, 80, 25, false, "Transmit List");
  if (list_window == nullptr) return;
  kit::pick_settings().letter_search = true;
  kit::pick_settings().directory_details = true;
  if (state.command_word) state.directory_mask = *state.command_word;
  state.chosen_files.clear();
  std::uint16_t position = 0;
  std::string start_mask = state.directory_mask;
  std::string picked;
  bool said = false;  // a failure was written into the list window
  do {
    const int code =
        kit::pick_directory(start_mask, PICK_ATTRIBUTES, 1, 1, 25, state.picker_colours, picked, position);
    if (code != kit::PICK_DONE) {
      // After a new file, too, the picking ends: the same mask would only
      // name it again.
      write_line(picker_failure(code, picked));
      said = true;
      picked.clear();
    } else if (!picked.empty() && !reaches_qx_whole(picked)) {
      write_line(picked + " is too long");
      said = true;
    } else if (!picked.empty() && !already_chosen(state, picked)) {
      state.chosen_files.push_back(picked);
      kit::write_in_window(picked, static_cast<int>(state.chosen_files.size()), NAME_COLUMN, LIST_ATTRIBUTE);
      start_mask = directory_part(picked);
    }
  } while (!picked.empty() && state.chosen_files.size() < CHOSEN_LIMIT);
  if (!state.chosen_files.empty()) {
    confirm_and_run(state, TRANSMIT, "", list_window, windows);
  } else if (said) {
    // Nothing goes on to a confirmation that would show the failure: the
    // list stays until it has been read.
    kit::wait_for_key(list_window, KEY_TEXT);
  }
}

}  // namespace qxmenu
