// QXMENU: the full-screen front end that picks files and runs QX once per
// file.
#include <cstdio>

#include "menu/list_windows.h"
#include "menu/listing_file.h"
#include "menu/main_menu.h"
#include "menu/menu_state.h"
#include "menu/qx_program.h"
#include "platform/dos/standard_descriptors.h"
#include "platform/dos/standard_options.h"
#include "platform/kit/pick.h"
#include "platform/kit/terminal_check.h"
#include "platform/kit/terminal_ui.h"

namespace {

constexpr const char* USAGE =
    "Usage: qxmenu [MASK]\n"
    "Picks PC files in a directory picker, or handheld files from a listing that\n"
    "QX gives, and runs QX once per file with its output in a window. MASK is the\n"
    "directory mask, *.* when not given. QX is the QX.COM or qx beside qxmenu,\n"
    "else qx on PATH; its port comes from QX_PORT. The manual: man qxmenu\n";
constexpr const char* SIGN_OFF = "QXMenu v1.1 - files to and from the Corvantix through QX\nGoodbye.";

}  // namespace

int main(int argc, char** argv) {
  dos::open_closed_standard_descriptors();
  switch (dos::standard_option(argc, argv)) {
    case dos::StandardOption::help: std::fputs(USAGE, stdout); return qxmenu::EXIT_NORMAL;
    case dos::StandardOption::version: dos::print_version("qxmenu"); return qxmenu::EXIT_NORMAL;
    case dos::StandardOption::none: break;
  }
  // Every list runs QX: without it the menu could do nothing.
  if (qxmenu::find_qx_program().empty()) {
    std::fprintf(stderr, "qxmenu: cannot find QX; looked for %s\n", qxmenu::where_qx_is_looked_for().c_str());
    return 1;
  }
  if (const std::string unusable = kit::terminal_unusable(); !unusable.empty()) {
    std::fprintf(stderr, "qxmenu: %s\n", unusable.c_str());
    return 1;
  }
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
