// The switch scan and the argument split on command tails, in process.
#include <gtest/gtest.h>

#include <cstring>

#include "transfer/run/run_state.h"
#include "transfer/front/command_line.h"

namespace {

using namespace qx;

// rest is what must remain in the tail once the switches are cut out.
struct ScanCase {
  std::string tail;
  std::uint16_t switches;
  std::string rest;
};

// Repeated letters set their bit once, and "/tsefdlr" sets all seven, 0x7F. A group ends at a
// blank, a tab or the next slash, and the blanks around it stay: "x\t/r\ty" keeps both tabs.
TEST(ScanSwitches, CutsEverySwitchGroupOutOfTheTail) {
  const std::vector<ScanCase> cases = {
      {"a /t", SW_TRANSMIT, "a "},
      {"/t a b", SW_TRANSMIT, " a b"},
      {"a b /T", SW_TRANSMIT, "a b "},
      {"//t a", SW_TRANSMIT, " a"},
      {"/t/t /T", SW_TRANSMIT, " "},
      {"/", 0, ""},
      {"a/", 0, "a"},
      {"a/t", SW_TRANSMIT, "a"},
      {"/tsefdlr", 0x7F, ""},
      {"x\t/r\ty", SW_RECEIVE, "x\t\ty"},
      {"/\x82", SW_ENGLISH, ""},  // é folds to E
      {"no switches here", 0, "no switches here"},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE("tail \"" + c.tail + "\"");
    // The global tail is both input and result, so each row sets it afresh.
    command_tail = c.tail;
    EXPECT_EQ(scan_switches(), c.switches);
    EXPECT_EQ(command_tail, c.rest);
  }
}

struct SplitCase {
  std::string tail;
  NameCounts allowed;
  int count;
  std::string first;
  std::string second;
};

// Each row allows the count it expects; refused counts are tested on the whole program in
// CommandLineProgram. Runs of blanks and tabs separate names as one blank does, and a name of 100
// characters keeps its first 78.
TEST(SplitArguments, CopiesUpToTwoArgumentsCutTo78) {
  const std::string long_name(100, 'N');
  const std::vector<SplitCase> cases = {
      {"", NO_NAME, 0, "", ""},
      {"  \t ", NO_NAME | ONE_NAME, 0, "", ""},
      {"a", NO_NAME | ONE_NAME, 1, "a", ""},
      {" a ", ONE_NAME, 1, "a", ""},
      {"a b", ONE_NAME | TWO_NAMES, 2, "a", "b"},
      {"\tfirst \t  second\t", NO_NAME | ONE_NAME | TWO_NAMES, 2, "first", "second"},
      {"a", NO_NAME | ONE_NAME | TWO_NAMES, 1, "a", ""},
      {long_name, ONE_NAME, 1, long_name.substr(0, 78), ""},
      {"x " + long_name, ONE_NAME | TWO_NAMES, 2, "x", long_name.substr(0, 78)},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE("tail \"" + c.tail + "\"");
    command_tail = c.tail;
    // Both start empty, so a name that the tail lacks is expected to read as "".
    char first[PC_NAME_SIZE] = "";
    char second[REMOTE_NAME_SIZE] = "";
    EXPECT_EQ(split_arguments(c.allowed, first, second), c.count);
    EXPECT_EQ(std::string(first), c.first);
    EXPECT_EQ(std::string(second), c.second);
  }
}

}  // namespace
