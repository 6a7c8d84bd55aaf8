/*
 * Builds the state a run starts with; a lone command-line word is converted before it is cut, so
 * TEXT_LIMIT counts code-page-437 bytes.
 */
#include "menu/menu_state.h"

#include "platform/dos/cp437.h"

namespace qxmenu {

std::string cut_text(std::string text) {
  if (text.size() > TEXT_LIMIT) text.resize(TEXT_LIMIT);
  return text;
}

MenuState start_state(int argc, const char* const* argv) {
  MenuState state;
  if (argc == 2) state.command_word = cut_text(dos::utf8_to_cp437(argv[1]));
  return state;
}

}  // namespace qxmenu
