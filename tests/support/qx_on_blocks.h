#pragma once
// One command line of QX run in this process against a block-level handheld
// on the fake line, in the current folder, with English texts; Esc comes
// once the handheld has given all its blocks.
#include <string>
#include <vector>

#include "tests/support/block_handheld.h"
#include "tests/support/qx_ended.h"

namespace test_support {

// The output is code page 437; passed holds the blocks as they crossed the line.
struct QxOnBlocks : QxEnded {
  std::vector<BlockHandheld::Passed> passed;
};

// The sandbox made the current folder and put back to its fixture: files
// A.TXT, EMPTY and SUB\B.TXT.
const std::string& fresh_folder();
// Runs QX with the command tail (the switches and names as typed); answer is
// the key for an overwrite question. With a cable_file, the line is the port
// of a virtual cable whose file that is (its device and inode as it is now).
QxOnBlocks run_qx_on_blocks(const std::string& tail, std::vector<Bytes> blocks, char answer = 'N',
                            const std::string& cable_file = "");

// The blocks that QX sent, in order.
std::vector<Bytes> sent_by_pc(const QxOnBlocks& run);

}  // namespace test_support
