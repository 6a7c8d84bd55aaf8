// The one-key menu: the first letters of the menu words choose an operation,
// the names come from the command tail once and from prompts after that.
#include "transfer/front/menu.h"

#include <cstring>
#include <string_view>

#include "platform/dos/fold_upper.h"
#include "platform/dos/keyboard.h"
#include "platform/dos/terminal_modes.h"
#include "platform/dos/video.h"
#include "transfer/console/console_output.h"
#include "transfer/console/messages.h"
#include "transfer/names/names.h"
#include "transfer/run/run_state.h"
#include "transfer/front/command_line.h"
#include "transfer/protocol/commands.h"

namespace qx {
namespace {

constexpr unsigned char KEY_LETTER = 0x70;
constexpr unsigned char OTHER_LETTER = 0x07;

// The choices in the order of their keys in MENU_KEYS; LEAVE has none.
enum Choice { TRANSMIT, RECEIVE, SERVER, LIST, QUIT, LEAVE };

constexpr bool one_key_per_choice() {
  for (std::string_view keys : MENU_KEYS) {
    if (keys.size() != LEAVE) return false;
    for (std::size_t at = 0; at < keys.size(); ++at) {
      if (keys.find(keys[at]) != at) return false;  // a choice no key reaches
    }
  }
  return true;
}
static_assert(one_key_per_choice(), "each language has one key of its own for each choice");
static_assert(MENU_KEYS[LANG_ENGLISH][TRANSMIT] == 'T' && MENU_KEYS[LANG_ENGLISH][RECEIVE] == 'R' &&
                  MENU_KEYS[LANG_ENGLISH][SERVER] == 'S' && MENU_KEYS[LANG_ENGLISH][LIST] == 'L' &&
                  MENU_KEYS[LANG_ENGLISH][QUIT] == 'Q',
              "the choices in the order of the English keys");

// Gives a missing message as an empty view, since a string_view must not be built from a null
// pointer.
std::string_view text_of(MessageId id) {
  const char* text = message_text(id);
  return text != nullptr ? text : "";
}

Choice await_choice() {
  std::string_view keys = text_of(MSG_MENU_KEYS);
  for (;;) {
    dos::Key key = dos::read_key();
    if (key.extended) continue;
    if (key.code == dos::KEY_ESC || key.code == dos::KEY_CTRL_C) return LEAVE;
    // The key is folded to upper case, so the message must hold its letters as capitals to match;
    // an unlisted key is ignored and the loop reads on.
    std::size_t at = keys.find(static_cast<char>(dos::fold_upper(key.code)));
    if (at != std::string_view::npos) return static_cast<Choice>(at);
  }
}

// Asks for a name; false when the answer is empty.
bool ask_name(MessageId prompt, char* buffer) {
  print_message(prompt);
  dos::read_line(buffer, MAX_NAME_CHARS);
  new_line();
  return buffer[0] != '\0';
}

// The source and destination of a transfer, from the command tail or else
// asked for, the destination "*.*" unless given; false when no source came.
bool take_two_names(char* source, char* destination, MessageId ask_source, MessageId ask_destination) {
  std::strcpy(destination, "*.*");
  if (split_arguments(NO_NAME | ONE_NAME | TWO_NAMES, source, destination) != 0) return true;
  if (!ask_name(ask_source, source)) return false;
  ask_name(ask_destination, destination);
  return true;
}

// Runs the operation chosen; an empty source name cancels it.
void run_choice(Choice choice) {
  switch (choice) {
    case LIST:
      if (split_arguments(NO_NAME | ONE_NAME, pc_name) == 0 && !ask_name(MSG_ASK_LIST, pc_name)) return;
      list_command();
      break;
    case SERVER:
      server_command();
      return;  // the command tail stays for a later choice
    case RECEIVE:
      if (!take_two_names(remote_name, pc_name, MSG_ASK_FETCH_SOURCE, MSG_ASK_FETCH_DEST)) return;
      fetch_command();
      break;
    case TRANSMIT:
      if (!take_two_names(pc_name, remote_name, MSG_ASK_SEND_SOURCE, MSG_ASK_SEND_DEST)) return;
      send_command();
      break;
    case QUIT:
    case LEAVE:
      return;
  }
  command_tail.clear();
}

// Writes the very first character, and the first after each blank or control character, in
// KEY_LETTER and the rest in OTHER_LETTER: "List Quit" stresses L and Q. A null text writes
// nothing.
void put_highlighted(const char* text) {
  bool key_letter = true;
  for (const char* c = text != nullptr ? text : ""; *c != '\0'; ++c) {
    auto ch = static_cast<unsigned char>(*c);
    if (ch <= 32) {
      dos::video_teletype(ch);
      key_letter = true;
      continue;
    }
    dos::video_put_char(ch, key_letter ? KEY_LETTER : OTHER_LETTER);
    key_letter = false;
  }
}

void hide_cursor() { dos::video_hide_cursor(); }

void restore_cursor() { dos::video_restore_cursor(); }

}  // namespace

void run_menu() {
  print_message(MSG_MENU_HELP);
  for (;;) {
    put_highlighted(message_text(MSG_MENU_LINE));
    // Ctrl-C is a key from before the menu shows that it waits until the
    // choice is made, ignored keys between: never a signal in between.
    dos::set_terminal_mode(dos::TerminalMode::key_wait);
    hide_cursor();
    Choice choice = await_choice();
    dos::set_terminal_mode(dos::TerminalMode::keys);
    restore_cursor();
    new_line();
    if (choice == LEAVE || choice == QUIT) return;
    run_choice(choice);
  }
}

}  // namespace qx
