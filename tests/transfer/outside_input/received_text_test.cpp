// Names from the handheld reach the terminal with each control byte (below
// 0x20, and 0x7F) shown as "?": no escape sequence retitles or clears the
// user's terminal and no CR LF forges a line. Names of ordinary characters
// keep their exact bytes, so that the listing stays what QXMENU reads.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/expected_output.h"
#include "tests/support/files.h"
#include "tests/support/handheld_messages.h"
#include "tests/support/qx_on_blocks.h"
#include "tests/support/sandbox.h"
#include "transfer/protocol/messages.h"

namespace {

using namespace test_support;

// Control bytes other than the CR, LF and TAB of QX's own texts.
bool holds_foreign_control_bytes(const std::string& output) {
  return std::any_of(output.begin(), output.end(), [](char ch) {
    const auto byte = static_cast<unsigned char>(ch);
    return (byte < 0x20 && ch != '\r' && ch != '\n' && ch != '\t') || byte == 0x7F;
  });
}

TEST(ReceivedText, ListedNamesShowControlBytesAsQuestionMarksAndKeepTheRest) {
  fresh_folder();
  const QxOnBlocks run = run_qx_on_blocks("/l *.*", {name_list({"A\x1b]0;owned\x07.TXT", "B\r\n\t   2 files found", "PLAIN.TXT",
                                                 "CAF\x82.TXT", "\x7f\x1b[2J"})});
  EXPECT_EQ(run.output, waiting() + cleared() +
                            "A?]0;owned?.TXT\r\n"
                            "B???   2 files found\r\n"
                            "PLAIN.TXT\r\n"
                            "CAF\x82.TXT\r\n"
                            "??[2J\r\n"
                            "\t   5 files found\r\n");
  EXPECT_EQ(run.exit_code, 0);
}

struct EchoCase {
  const char* what;
  const char* tail;
  std::vector<Bytes> blocks;
  std::string shown;  // the per-file line as it must appear
};

TEST(ReceivedText, EveryPerFileLineShowsTheHandheldsNameDefused) {
  const std::string evil = "X\x1b[2J\x1b]0;x\x07";
  const std::vector<EchoCase> cases = {
      // A new name must be an 8.3 name, which holds no control byte: the store is over the PC file.
      {"a store in server mode", "/s", {store_request(512, 0, evil), short_message(qx::ANS_PROCEED), quit_request()},
       "Receiving X?[2J?]0;x?... successful\r\n"},
      {"a fetch in server mode", "/s", {fetch_request(512, evil), short_message(qx::ST_EXISTS, 0), quit_request()},
       "Transmitting X?[2J?]0;x?... successful\r\n"},
      {"a listed name in a fetch", "/r *.*", {name_list({evil})}, "Receiving X?[2J?]0;x? - Failed: Bad filename\r\n"},
  };
  for (const EchoCase& c : cases) {
    write_file(fresh_folder() + "/" + evil, "secret");  // a PC file by that very name
    const QxOnBlocks run = run_qx_on_blocks(c.tail, c.blocks);
    EXPECT_NE(run.output.find(c.shown), std::string::npos) << c.what << "\n" << run.output;
    EXPECT_FALSE(holds_foreign_control_bytes(run.output)) << c.what << "\n" << run.output;
  }
}

}  // namespace
