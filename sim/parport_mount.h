#pragma once
#include <string>

// The stand-in for a ppdev device: a FUSE file system mounted at a folder,
// whose file parport0 answers ppdev's requests (the kernel passes a FUSE file
// every ioctl whose argument size is in its number), as a printer port whose
// pins are the PC end of a virtual cable (printer_port.h). Its file state
// tells, one "name: value" a line, whether the port is claimed, how the last
// claim ended and the level of the PC's clock line.
namespace sim {

// Mounts at folder and serves until a stop is asked for, then unmounts;
// throws Failure (failure.h) when the cable or the folder cannot be used.
void serve_parport(const std::string& folder, const std::string& cable);

}  // namespace sim
