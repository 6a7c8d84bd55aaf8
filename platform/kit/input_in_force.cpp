/*
 * Chooses anew on each call; the replacement is not owned here and must outlive its use.
 */
#include "platform/kit/input_in_force.h"

#include "platform/kit/terminal_ui.h"

namespace kit {

namespace {

Input* replacement_input = nullptr;

}  // namespace

Input& input() { return replacement_input != nullptr ? *replacement_input : terminal_input(); }

void set_input(Input* replacement) { replacement_input = replacement; }

}  // namespace kit
