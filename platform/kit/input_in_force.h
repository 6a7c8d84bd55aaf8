#pragma once

// The input the kit's dialogues read: the terminal's keys and mouse, or what
// a test put in their place.
namespace kit {

class Input;

Input& input();
void set_input(Input* replacement);  // tests; nullptr returns to the terminal

}  // namespace kit
