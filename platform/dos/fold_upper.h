#pragma once

namespace dos {

// a-z and the 35 accented letters of code page 437 folded to plain capitals;
// every other character unchanged.
unsigned char fold_upper(unsigned char ch);

}  // namespace dos
