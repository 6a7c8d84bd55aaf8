#include "menu/batch_run.h"

#include <vector>

#include "menu/qx_program.h"
#include "platform/kit/child.h"
#include "platform/kit/key_wait.h"
#include "platform/kit/pick.h"
#include "platform/kit/screen.h"

namespace qxmenu {
namespace {

constexpr unsigned char TICK = 0xFB;  // √: QX ended with exit code 0
// A run that ended otherwise: a cross in light red, which reads as a
// failure in any colour.
constexpr unsigned char FAILURE_MARK = 'X';
constexpr unsigned char FAILURE_ATTRIBUTE = 0x0C;
constexpr unsigned char OUTPUT_ATTRIBUTE = 0x07;
constexpr kit::Region OUTPUT_REGION{2, 21, 79, 24, OUTPUT_ATTRIBUTE};

struct NotDone {
  std::string name;
  std::string reason;
};

std::string trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// Why a run failed, in QX's own words as the output region shows them: its
// last line that starts at the left edge (QX indents its batch summary with
// a tab), else its last line of any kind.
std::string failure_reason(int exit_code) {
  if (exit_code < 0) return "QX could not be started: " + qx_program();
  std::string last_line;
  std::string last_flush_line;
  for (int row = OUTPUT_REGION.top; row <= OUTPUT_REGION.bottom; ++row) {
    const std::string_view text = kit::screen().row_text(row).substr(
        static_cast<std::size_t>(OUTPUT_REGION.left - 1),
        static_cast<std::size_t>(OUTPUT_REGION.right - OUTPUT_REGION.left + 1));
    const std::string line = trimmed(text);
    if (line.empty()) continue;
    last_line = line;
    if (text.front() != ' ') last_flush_line = line;
  }
  if (!last_flush_line.empty()) return last_flush_line;
  if (!last_line.empty()) return last_line;
  return "QX ended with exit code " + std::to_string(exit_code) + ".";
}

// The output windows go, so that every mark in the list shows, and a window
// beside the list names the files not done and why.
void report_not_done(const std::vector<NotDone>& not_done, std::size_t output_windows, ListWindows& windows) {
  for (std::size_t i = 0; i < output_windows; ++i) windows.close_top();
  kit::Window* report = windows.show(1, 1, 44, 19, false, "Not Done");
  if (report == nullptr) return;
  for (const NotDone& file : not_done) {
    write_line(file.name);
    write_line("  " + file.reason);
  }
  kit::wait_for_key(report, KEY_TEXT);
}

}  // namespace

void confirm_and_run(MenuState& state, const Batch& batch, const std::string& directory, kit::Window* list_window,
                     ListWindows& windows) {
  const auto items = [&batch](int item) { return std::string(item == 1 ? batch.run_item : batch.abort_item); };
  if (!kit::menu_pick(items, 2, 25, 10, 55, 14, true, state.menu_colours, batch.menu_header, state.current_choice)) {
    write_line(NO_MEMORY_TEXT);
    return;
  }
  if (!kit::pick_selected() || state.current_choice != 1) return;
  std::vector<NotDone> not_done;
  std::size_t output_windows = 0;
  for (std::size_t i = 0; i < state.chosen_files.size(); ++i) {
    if (windows.show(1, 20, 80, 25, false, batch.output_header) == nullptr) return;
    ++output_windows;
    const std::string& name = state.chosen_files[i];
    const int exit_code = kit::run_in_region(qx_arguments({batch.qx_switch, directory + name}), OUTPUT_REGION);
    const int row = static_cast<int>(i) + 1;
    if (exit_code == 0) {
      kit::write_to_window(list_window, std::string(1, static_cast<char>(TICK)), row, 1, OUTPUT_ATTRIBUTE);
    } else {
      kit::write_to_window(list_window, std::string(1, static_cast<char>(FAILURE_MARK)), row, 1, FAILURE_ATTRIBUTE);
      not_done.push_back(NotDone{name, failure_reason(exit_code)});
    }
  }
  if (!not_done.empty()) report_not_done(not_done, output_windows, windows);
}

}  // namespace qxmenu
