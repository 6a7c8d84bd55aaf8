/*
 * Decides when the bytes collected after an Esc form a whole sequence and turns that sequence into
 * a DOS extended key code. The keyboard adds bytes until escape_sequence_done holds, then passes
 * them to extended_code, which picks the key by the final letter, or by the number before a final
 * "~". No state is kept between calls, and a sequence cut short or not listed gives EXT_UNKNOWN.
 */
#include "platform/dos/key_sequences.h"

namespace dos {
namespace {

constexpr unsigned char EXT_F1 = 59;  // F1 to F10 are 59 to 68
constexpr unsigned char EXT_F11 = 133;
constexpr unsigned char EXT_F12 = 134;
constexpr unsigned char EXT_HOME = 71;
constexpr unsigned char EXT_UP = 72;
constexpr unsigned char EXT_PAGE_UP = 73;
constexpr unsigned char EXT_LEFT = 75;
constexpr unsigned char EXT_CENTRE = 76;
constexpr unsigned char EXT_RIGHT = 77;
constexpr unsigned char EXT_END = 79;
constexpr unsigned char EXT_DOWN = 80;
constexpr unsigned char EXT_PAGE_DOWN = 81;
constexpr unsigned char EXT_INSERT = 82;
constexpr unsigned char EXT_DELETE = 83;
constexpr unsigned char EXT_SHIFT_TAB = 15;

// "[" and "O" lie in this range too, so escape_sequence_done has to ask for a second byte before
// it tests the last one.
bool is_final(unsigned char c) { return c >= 0x40 && c <= 0x7E; }

unsigned char letter_key(char final) {
  switch (final) {
    case 'A': return EXT_UP;
    case 'B': return EXT_DOWN;
    case 'C': return EXT_RIGHT;
    case 'D': return EXT_LEFT;
    case 'E': return EXT_CENTRE;
    case 'H': return EXT_HOME;
    case 'F': return EXT_END;
    case 'P': return EXT_F1;
    case 'Q': return EXT_F1 + 1;
    case 'R': return EXT_F1 + 2;
    case 'S': return EXT_F1 + 3;
    case 'Z': return EXT_SHIFT_TAB;
    default: return EXT_UNKNOWN;
  }
}

// "ESC [ n ~" as VT220 terminals number their editing and function keys.
unsigned char numbered_key(int n) {
  switch (n) {
    case 1: case 7: return EXT_HOME;
    case 2: return EXT_INSERT;
    case 3: return EXT_DELETE;
    case 4: case 8: return EXT_END;
    case 5: return EXT_PAGE_UP;
    case 6: return EXT_PAGE_DOWN;
    case 23: return EXT_F11;
    case 24: return EXT_F12;
    default: break;
  }
  if (n >= 11 && n <= 15) return static_cast<unsigned char>(EXT_F1 + (n - 11));
  // The numbering skips 16, hence a second range: 17 gives 59 + 5 + 0 = 64, which is F6.
  if (n >= 17 && n <= 21) return static_cast<unsigned char>(EXT_F1 + 5 + (n - 17));
  return EXT_UNKNOWN;
}

}  // namespace

bool escape_sequence_done(std::string_view sequence) {
  if (sequence.size() < 2) return false;
  // The Linux console sends F1 to F5 as "ESC [ [ A" to "ESC [ [ E".
  if (sequence[0] == '[' && sequence[1] == '[') return sequence.size() >= 3;
  return is_final(static_cast<unsigned char>(sequence.back()));
}

unsigned char extended_code(std::string_view sequence) {
  if (!escape_sequence_done(sequence)) return EXT_UNKNOWN;
  if (sequence[0] == '[' && sequence[1] == '[') {
    char key = sequence[2];
    return key >= 'A' && key <= 'E' ? static_cast<unsigned char>(EXT_F1 + (key - 'A')) : EXT_UNKNOWN;
  }
  char final = sequence.back();
  if (final != '~') return letter_key(final);  // modifiers ("1;5") do not matter
  int n = 0;
  // Stops at the first non-digit, so "[3;5~" yields 3, as "[3~" does; the bound on n keeps a long
  // run of digits from overflowing.
  for (std::size_t i = 1; i + 1 < sequence.size() && sequence[i] >= '0' && sequence[i] <= '9' && n < 1000; ++i)
    n = n * 10 + (sequence[i] - '0');
  return numbered_key(n);
}

}  // namespace dos
