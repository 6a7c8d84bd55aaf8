#pragma once
#include <string>
#include <string_view>
#include <vector>

// How QXMENU starts QX: the program itself, with its switch and name as
// separate arguments, never through a shell.
namespace qxmenu {

// QX (QX.COM or qx) in a folder that PATH names before the qxmenu
// executable's own, else beside that executable, else qx on PATH; empty when
// there is none.
std::string find_qx_program();
// The program found, or plain "qx" for the start to fail on.
std::string qx_program();
// The places find_qx_program looks, for the user who has none of them.
std::string where_qx_is_looked_for();
// Tests put a stand-in in its place; an empty path returns to the lookup.
void use_qx_program(std::string path);

// The argument vector for QX: the program and the code-page-437 words as
// UTF-8.
std::vector<std::string> qx_arguments(const std::vector<std::string>& cp437_words);

// Whether QX gets the name as one whole argument: QX cuts an argument at 78
// characters, splits its command tail at blanks and tabs, and takes "/" as
// the start of a switch.
bool reaches_qx_whole(std::string_view name);

// Everything of a DOS name or mask up to and including its last "\" or ":".
std::string directory_part(const std::string& name);

}  // namespace qxmenu
