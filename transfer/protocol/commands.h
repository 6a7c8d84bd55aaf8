#pragma once

// The four operations of QX on pc_name and remote_name.
namespace qx {

void send_command();
void fetch_command();
void list_command();
void server_command();

}  // namespace qx
