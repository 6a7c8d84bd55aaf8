#include "menu/batch_run.h"

#include "menu/qx_program.h"
#include "platform/kit/child.h"
#include "platform/kit/pick.h"

namespace qxmenu {
namespace {

constexpr unsigned char TICK = 0xFB;
constexpr unsigned char OUTPUT_ATTRIBUTE = 0x07;

}  // namespace

void confirm_and_run(MenuState& state, const Batch& batch, kit::Window* list_window, ListWindows& windows) {
  const auto items = [&batch](int item) { return std::string(item == 1 ? batch.run_item : batch.abort_item); };
  if (!kit::menu_pick(items, 2, 25, 10, 55, 14, true, state.menu_colours, batch.menu_header, state.current_choice)) {
    write_line(NO_MEMORY_TEXT);
    return;
  }
  if (!kit::pick_selected() || state.current_choice != 1) return;
  for (std::size_t i = 0; i < state.chosen_files.size(); ++i) {
    if (windows.show(1, 20, 80, 25, false, batch.output_header) == nullptr) return;
    kit::run_in_region(qx_arguments({batch.qx_switch, state.chosen_files[i]}), 2, 21, 79, 24, OUTPUT_ATTRIBUTE);
    kit::write_to_window(list_window, std::string(1, static_cast<char>(TICK)), static_cast<int>(i) + 1, 1,
                         OUTPUT_ATTRIBUTE);
  }
}

}  // namespace qxmenu
