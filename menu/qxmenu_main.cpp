// QXMENU: the full-screen front end that picks files and runs QX once per
// file.
#include <cstdio>

#include "menu/list_windows.h"
#include "menu/listing_file.h"
#include "menu/main_menu.h"
#include "menu/menu_state.h"
#include "platform/dos/standard_descriptors.h"
#include "platform/kit/pick.h"
#include "platform/kit/terminal_ui.h"

namespace {

constexpr const char* SIGN_OFF = "QXMenu v1.1 - files to and from the Corvantix through QX\nGoodbye.";

}  // namespace

int main(int argc, char** argv) {
  dos::open_closed_standard_descriptors();
  qxmenu::MenuState state = qxmenu::start_state(argc, argv);
  kit::terminal_ui_start();
  kit::pick_settings().mouse = true;
  kit::pick_settings().scroll_bar = true;
  int exit_code = qxmenu::EXIT_NORMAL;
  try {
    exit_code = qxmenu::run_main_menu(state);
  } catch (const qxmenu::ListingFileError& failure) {
    kit::terminal_ui_stop();
    std::fprintf(stderr, "Run-time I/O error %d on QXMENU.DQR\n", failure.dos_code);
    return failure.dos_code;
  }
  // The windows were drawn on the terminal's alternate screen; what follows
  // shows on the screen the terminal had before.
  kit::terminal_ui_stop();
  if (exit_code == qxmenu::EXIT_NO_MENU) {
    std::printf("%s\n", qxmenu::NO_MEMORY_TEXT);
  } else {
    std::fputs(SIGN_OFF, stdout);
  }
  return exit_code;
}
