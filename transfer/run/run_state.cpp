#include "transfer/run/run_state.h"

namespace qx {

char pc_name[PC_NAME_SIZE] = {};
char remote_name[REMOTE_NAME_SIZE] = {};
std::uint8_t exit_code = 0;
std::string command_tail;

}  // namespace qx
