// Until the transfer operations exist, each command says so and does nothing.
#include <cstdio>

#include "transfer/protocol/commands.h"

namespace qx {

static void not_yet() { std::fputs("QX: transfers are not built yet\n", stderr); }

void send_command() { not_yet(); }
void fetch_command() { not_yet(); }
void list_command() { not_yet(); }
void server_command() { not_yet(); }

}  // namespace qx
