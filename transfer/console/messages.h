#pragma once
#include <cstdint>
#include <iterator>
#include <string_view>

#include "transfer/run/run_state.h"

// The three-language message catalogue. Texts are code page 437 and bring
// their own line ends (CR LF) where they have them.
namespace qx {

using MessageId = std::uint16_t;

// The menu's keys (the catalogue's MSG_MENU_KEYS) by language, one a choice
// in the menu's order: transmit, receive, server, list, quit.
constexpr std::string_view MENU_KEYS[] = {"TRSLQ", "TRECQ", "SEBLV"};
static_assert(std::size(MENU_KEYS) == LANG_GERMAN + 1, "menu keys for each language");

constexpr MessageId MSG_USAGE = 1;
constexpr MessageId MSG_WAITING = 2;          // "Waiting for connection ..."
constexpr MessageId MSG_TRANSMITTING = 3;     // "Transmitting "
constexpr MessageId MSG_RECEIVING = 4;        // "Receiving "
constexpr MessageId MSG_SUCCESSFUL = 5;       // "... successful" CR LF
constexpr MessageId MSG_BAD_NAME = 6;
constexpr MessageId MSG_COMMS = 7;
constexpr MessageId MSG_NO_OPEN = 8;
constexpr MessageId MSG_NO_CREATE = 9;
constexpr MessageId MSG_DISK_FULL = 10;
constexpr MessageId MSG_YES_NO = 11;          // "YN": never written
constexpr MessageId MSG_OVERWRITE = 12;       // " - overwrite (Y/N)? "
constexpr MessageId MSG_OF = 13;
constexpr MessageId MSG_TRANSFERRED = 14;
constexpr MessageId MSG_NO_FILES = 15;        // TAB "No files found" CR LF
constexpr MessageId MSG_FOUND = 16;
constexpr MessageId MSG_LANG_NOT_HERE = 17;
constexpr MessageId MSG_LANG_PROTECTED = 18;
constexpr MessageId MSG_LANG_INSTALLED = 19;
constexpr MessageId MSG_ILLEGAL_SWITCHES = 20;
constexpr MessageId MSG_FAILED = 21;          // " - Failed: "
constexpr MessageId MSG_MENU_HELP = 22;
constexpr MessageId MSG_MENU_LINE = 23;
constexpr MessageId MSG_MENU_KEYS = 24;       // "TRSLQ": never written
constexpr MessageId MSG_ASK_SEND_SOURCE = 25;
constexpr MessageId MSG_ASK_SEND_DEST = 26;
constexpr MessageId MSG_ASK_FETCH_SOURCE = 27;
constexpr MessageId MSG_ASK_FETCH_DEST = 28;
constexpr MessageId MSG_ASK_LIST = 29;
constexpr MessageId MSG_BAD_SWITCH = 0x4001;  // "Switch not understood: "
constexpr MessageId MSG_ARG_COUNT = 0x8001;   // "Wrong number of arguments"
constexpr MessageId MSG_FILE = 0xC001;
constexpr MessageId MSG_FILES = 0xC002;
constexpr MessageId MSG_DOS_NO_FILES = 0xC003;
constexpr MessageId MSG_DOS_NO_PATH = 0xC004;
constexpr MessageId MSG_DOS_DENIED = 0xC005;
constexpr MessageId MSG_DOS_OTHER = 0xC006;

// The text of id in the language in force, or nullptr when there is none.
const char* message_text(MessageId id);

}  // namespace qx
