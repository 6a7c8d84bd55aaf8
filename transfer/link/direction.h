#pragma once

namespace qx {

// Which way a file or a block goes: from the PC to the handheld, or back.
enum class Direction { send, fetch };

}  // namespace qx
