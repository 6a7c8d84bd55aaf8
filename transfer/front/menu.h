#pragma once

// The one-key menu offered when QX starts without an operation switch.
namespace qx {

void run_menu();

}  // namespace qx
