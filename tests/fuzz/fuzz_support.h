#pragma once
// What the fuzzers share beyond the test support's fake link: the end of the
// program made a throw, the input cut into blocks, names kept inside the
// folder that is the only place QX may touch.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/fake_link_run.h"
#include "tests/support/fatal_check.h"
#include "tests/support/program_end.h"
#include "tests/support/sandbox.h"

namespace fuzz {

using test_support::BlockHandheld;
using test_support::Bytes;
using test_support::broken;
using test_support::check;
using test_support::FakeClock;
using test_support::LinkRun;

using test_support::end_runs_by_throwing;
using test_support::ProgramEnded;
using test_support::Sandbox;
using test_support::sandbox;

// Cuts the input into blocks: each a 16-bit little-endian length and that
// many bytes (fewer when the input ends first).
std::vector<Bytes> split_blocks(const std::uint8_t* data, std::size_t size);

// A name as received, made to stay inside the current folder: drives and
// leading separators are taken off, and ".." components become "__". The
// rest of the name (separators, wildcards, any character) is left as it is.
void confine_name(std::uint8_t* field, std::size_t available);

}  // namespace fuzz
