#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// How each end keeps its hold on a cable file (cable_format.h) while it uses
// it; the same for QX and for the simulated Corvantix.
namespace port {

// Locks the byte that the end writes (its offset) with a POSIX record lock,
// held while fd stays open in this process. 0, or the errno of the failure:
// EAGAIN or EACCES when another program holds that end, holder then its
// process id (0 when it cannot be told).
int lock_cable_end(int fd, std::uint32_t offset, long& holder);

// A cable file cut short while it is mapped raises SIGBUS at the next access
// of the mapping. Guarded, that ends the program as an unusable port does:
// restore() (when given; it must be async-signal-safe), then line and a line
// end on standard error, then exit code 2.
void guard_cable_mapping(const void* bytes, std::size_t size, const std::string& line, void (*restore)());
void unguard_cable_mapping(const void* bytes);

}  // namespace port
