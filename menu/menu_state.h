#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/kit/pick.h"

// What QXMENU keeps for the whole run.
namespace qxmenu {

// Names and masks keep 79 characters; longer texts are cut.
constexpr std::size_t TEXT_LIMIT = 79;
constexpr std::size_t CHOSEN_LIMIT = 23;
constexpr std::size_t LISTING_LIMIT = 200;

struct MenuState {
  std::string directory_mask = "*.*";
  // One highlight position shared by the main menu, the confirmation menus
  // and the receive pick list.
  std::uint16_t current_choice = 0;
  // The one command-line word, which replaces directory_mask whenever a list
  // starts.
  std::optional<std::string> command_word;
  std::vector<std::string> chosen_files;
  std::vector<std::string> listing_lines;
  kit::Colours menu_colours;
  kit::Colours picker_colours;
};

// The state at start: the command line's words are UTF-8; exactly one word
// becomes the command word.
MenuState start_state(int argc, const char* const* argv);

std::string cut_text(std::string text);

}  // namespace qxmenu
