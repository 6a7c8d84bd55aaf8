// QX against a scripted handheld that answers block by block, in one process
// on the fake clock and the fake line: the answers that no well-behaved
// handheld gives, the block sizes QX uses, and what QX refuses before any
// message goes out.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/block_handheld.h"
#include "tests/support/fake_line.h"
#include "tests/support/qx_in_process.h"
#include "tests/transfer/protocol/handheld_folders.h"
#include "transfer/protocol/fetch.h"

namespace qxtest {
namespace {

std::string word(unsigned value) { return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)}; }
// A step of the handheld's script: a block it sends, or one it receives.
struct Step {
  bool sends;
  std::string bytes;
};
Step send(std::string_view bytes) { return {true, std::string(bytes)}; }
const Step recv{false, ""};
std::string short_message(unsigned code, unsigned value) { return static_cast<char>(code) + word(value); }
// A FileReply: status, block size, time, date, size.
std::string file_reply(unsigned status, unsigned block_size, unsigned size) {
  return static_cast<char>(status) + word(block_size) + word(0x3000) + word(0x5284) + word(size & 0xFFFF) +
         word(size >> 16);
}
std::string name_list(unsigned count, const std::vector<std::string>& names) {
  std::string list = word(count);
  for (const std::string& name : names) list += name + '\0';
  return list;
}
std::string named_request(unsigned code, unsigned block_size, const std::string& name) {
  std::string request = static_cast<char>(code) + word(block_size) + name;
  request.resize(82, '\0');
  return request;
}
std::string store_request(unsigned block_size, unsigned size, const std::string& name) {
  std::string request = "\x03" + word(block_size) + word(0x3000) + word(0x5284) + word(size & 0xFFFF) +
                        word(size >> 16) + name;
  request.resize(90, '\0');
  return request;
}

struct ScriptRun {
  QxEnded qx;
  std::vector<std::string> received;  // the blocks QX sent, in order
};

std::vector<std::size_t> received_lengths(const ScriptRun& run) {
  std::vector<std::size_t> lengths;
  for (const std::string& block : run.received) lengths.push_back(block.size());
  return lengths;
}

std::string received_block(const ScriptRun& run, std::size_t n) {
  return n < run.received.size() ? run.received[n] : "(none)";
}

// QX run in the PC folder against the script: the handheld sends its blocks
// in order as QX asks for them and takes every block QX sends; QX must have
// sent one block for each receiving step, and taken every block sent. Once
// the script is through, an Esc gives up whatever QX still waits for.
ScriptRun run_against_script(const HandheldFolders& folders, const std::vector<std::string>& qx_arguments,
                             const std::vector<Step>& steps) {
  std::vector<Bytes> blocks;
  std::size_t receiving = 0;
  for (const Step& step : steps) {
    if (step.sends) {
      blocks.emplace_back(step.bytes.begin(), step.bytes.end());
    } else {
      ++receiving;
    }
  }
  const std::size_t sending = blocks.size();
  const InDirectory in_pc_folder(folders.pc_dir);
  FakeClock clock;
  BlockHandheld handheld(std::move(blocks));
  FakeLine line(clock, handheld);
  TestKeys keys("", [&handheld] { return handheld.finished(); });
  ScriptRun run{run_qx_in_process(qx_arguments, line, clock, keys), {}};
  std::size_t taken = 0;
  for (const BlockHandheld::Passed& block : handheld.passed()) {
    if (block.from_pc) {
      run.received.emplace_back(block.data.begin(), block.data.end());
    } else {
      ++taken;
    }
  }
  EXPECT_EQ(run.received.size(), receiving) << "blocks QX sent";
  EXPECT_EQ(taken, sending) << "blocks QX took";
  return run;
}

struct SendCase {
  const char* what;
  std::vector<Step> steps;  // after the StoreRequest arrived
  std::string ending;
  int exit_code;
};

TEST(ScriptedHandheld, ASendEndsByTheAnswersOfTheHandheld) {
  const std::vector<SendCase> cases = {
      {"a store reply with an unknown code", {send(short_message(0x07, 512))}, failed("Communications error"), 2},
      {"the name refused", {send(short_message(0x10, 512))}, failed("Bad filename"), 2},
      {"a block size of 0", {send(short_message(0x21, 0))}, failed("Communications error"), 2},
      {"a store reply cut short", {send("\x21")}, failed("Communications error"), 2},
      {"the file not stored", {send(short_message(0x21, 512)), recv, send(short_message(0x10, 0))},
       failed("Disk full or directory does not exist"), 2},
      {"stored", {send(short_message(0x21, 512)), recv, send(short_message(0x20, 0))}, SUCCESSFUL, 0},
  };
  for (const SendCase& c : cases) {
    HandheldFolders session;
    write_file(session.pc("A.TXT"), "hello");
    std::vector<Step> steps = {recv};
    steps.insert(steps.end(), c.steps.begin(), c.steps.end());
    const ScriptRun run = run_against_script(session, {"/t", "A.TXT"}, steps);
    EXPECT_EQ(run.qx.output, file_line("Transmitting ", "A.TXT", c.ending) +
                                 summary(c.exit_code == 0 ? 1 : 0, 1)) << c.what;
    EXPECT_EQ(run.qx.exit_code, c.exit_code) << c.what;
  }
}

TEST(ScriptedHandheld, DataBlocksFollowTheSmallerBlockSizeExactly) {
  struct Case {
    std::size_t file_size;
    unsigned block_size;
    std::vector<std::size_t> blocks;
  };
  const std::vector<Case> cases = {
      {700, 256, {256, 256, 188}},
      {1024, 512, {512, 512}},  // an exact multiple: no empty block after it
      {0, 512, {}},             // no data block at all
  };
  for (const Case& c : cases) {
    HandheldFolders session;
    const std::string data = filler(c.file_size, 3);
    write_file(session.pc("DATA.BIN"), data);
    set_file_time(session.pc("DATA.BIN"), 2022, 8, 9, 10, 11, 12);
    std::vector<Step> steps = {recv, send(short_message(0x21, c.block_size))};
    for (std::size_t n = 0; n < c.blocks.size(); ++n) steps.push_back(recv);
    steps.push_back(send(short_message(0x20, 0)));
    const ScriptRun run = run_against_script(session, {"/t", "DATA.BIN"}, steps);
    EXPECT_EQ(run.qx.exit_code, 0);

    std::vector<std::size_t> expected = {90};  // the StoreRequest
    expected.insert(expected.end(), c.blocks.begin(), c.blocks.end());
    EXPECT_EQ(received_lengths(run), expected) << c.file_size;
    std::string sent;
    for (std::size_t n = 1; n < expected.size(); ++n) sent += received_block(run, n);
    EXPECT_EQ(sent, data);
    // The request states 28672, the file's date, time and size, and the name.
    const std::string request = received_block(run, 0);
    EXPECT_EQ(request.substr(0, 3), "\x03" + word(28672));
    EXPECT_EQ(request.substr(3, 4), word(10 * 2048 + 11 * 32 + 6) + word(42 * 512 + 8 * 32 + 9));
    EXPECT_EQ(request.substr(7, 4), word(static_cast<unsigned>(c.file_size & 0xFFFF)) + word(static_cast<unsigned>(c.file_size >> 16)));
    EXPECT_EQ(request.substr(11, 9), std::string("DATA.BIN\0", 9));
  }
}

struct FetchCase {
  const char* what;
  std::vector<Step> steps;  // after the FetchRequest arrived
  std::string ending;
  std::string pc_file;  // what the PC file holds afterwards
};

TEST(ScriptedHandheld, AFetchEndsByTheAnswersOfTheHandheld) {
  const std::vector<FetchCase> cases = {
      {"no such file", {send(file_reply(0x21, 512, 0))}, failed("File could not be opened"), ""},
      {"the name refused", {send(file_reply(0x10, 512, 0))}, failed("Bad filename"), ""},
      {"an unknown status", {send(file_reply(0x33, 512, 0))}, failed("Bad filename"), ""},
      {"a block size of 0", {send(file_reply(0x20, 0, 5))}, failed("Communications error"), ""},
      {"a reply cut short", {send(file_reply(0x20, 512, 5).substr(0, 7))}, failed("Communications error"), ""},
      {"a data block shorter than agreed", {send(file_reply(0x20, 512, 5)), send("abc")},
       failed("Communications error"), ""},
      {"fetched in blocks of 2", {send(file_reply(0x20, 2, 5)), send("he"), send("ll"), send("o"), recv},
       SUCCESSFUL, "hello"},
  };
  for (const FetchCase& c : cases) {
    HandheldFolders session;
    std::vector<Step> steps = {recv, send(name_list(1, {"X.TXT"})), recv};
    steps.insert(steps.end(), c.steps.begin(), c.steps.end());
    const ScriptRun run = run_against_script(session, {"/r", "A:\\DOCS\\*.TXT"}, steps);
    const bool done = c.ending == SUCCESSFUL;
    EXPECT_EQ(run.qx.output, waiting() + cleared() + file_line("Receiving ", "X.TXT", c.ending) +
                                 summary(done ? 1 : 0, 1)) << c.what;
    EXPECT_EQ(run.qx.exit_code, done ? 0 : 2) << c.what;
    EXPECT_EQ(read_file(session.pc("X.TXT")), c.pc_file) << c.what;
    EXPECT_EQ(received_block(run, 0), named_request(0x06, 28672, "A:\\DOCS\\*.TXT")) << c.what;
    // The list took 8 bytes of the buffer: the data blocks get the rest.
    EXPECT_EQ(received_block(run, 1), named_request(0x02, 28672 - 8, "A:\\DOCS\\X.TXT")) << c.what;
    if (done) {
      EXPECT_EQ(received_block(run, 2), short_message(0x20, 0));
      EXPECT_EQ(dos_time_of(session.pc("X.TXT")), "2021-04-04 06:00:00");
    }
  }
}

TEST(ScriptedHandheld, ListedNamesThatAreNoSafePcNamesAreRefusedAndStillListed) {
  const std::vector<std::string> names = {"..", "A\\B", "OK.TXT", "C D", "", "E\x1b[2J"};
  {
    HandheldFolders session;
    const ScriptRun run = run_against_script(
        session, {"/r", "*.*"},
        {recv, send(name_list(6, names)), recv, send(file_reply(0x20, 512, 2)), send("ok"), recv});
    std::string expected = waiting() + cleared();
    for (const char* shown : {"..", "A\\B"}) expected += file_line("Receiving ", shown, failed("Bad filename"));
    expected += file_line("Receiving ", "OK.TXT", SUCCESSFUL);
    for (const char* shown : {"C D", "", "E?[2J"}) {
      expected += file_line("Receiving ", shown, failed("Bad filename"));
    }
    EXPECT_EQ(run.qx.output, expected + summary(1, 6));
    EXPECT_EQ(run.qx.exit_code, 1);
    EXPECT_EQ(received_lengths(run), (std::vector<std::size_t>{82, 82, 3}));  // one fetch only
    EXPECT_EQ(read_file(session.pc("OK.TXT")), "ok");
  }
  {
    HandheldFolders session;
    const ScriptRun run = run_against_script(session, {"/l", "*.*"}, {recv, send(name_list(6, names))});
    EXPECT_EQ(run.qx.output, waiting() + cleared() + "..\r\nA\\B\r\nOK.TXT\r\nC D\r\n\r\nE?[2J\r\n" + found(6));
    EXPECT_EQ(run.qx.exit_code, 0);
  }
}

// A handheld that lists more than the pattern asked for, or names it could
// not hold: only a name asked for that is an 8.3 name in capitals is
// fetched; every other one gets its line and leaves nothing on the PC.
TEST(ScriptedHandheld, OnlyListedNamesAskedForThatTheHandheldCanHoldAreFetched) {
  struct Case {
    std::string pattern;
    std::vector<std::string> listed;
    std::string taken;  // the one name fetched
  };
  const std::vector<Case> cases = {
      {"A.TXT", {"A.TXT", "B.TXT"}, "A.TXT"},
      {"A:\\DOCS\\*.TXT", {"B.DOC", "A.TXT", "C.TXTX"}, "A.TXT"},
      {"*.*",
       {"index.php", ".bashrc", ".BASHRC", "NINECHARS.TXT", "A.TEXT", "A+B.TXT", "\x82t\x82.txt", "OK.TXT"},
       "OK.TXT"},
  };
  for (const Case& c : cases) {
    HandheldFolders session;
    const ScriptRun run = run_against_script(
        session, {"/r", c.pattern},
        {recv, send(name_list(static_cast<unsigned>(c.listed.size()), c.listed)), recv,
         send(file_reply(0x20, 512, 2)), send("ok"), recv});
    std::string expected = waiting() + cleared();
    std::size_t list_length = 2;
    for (const std::string& name : c.listed) {
      expected += file_line("Receiving ", name, name == c.taken ? SUCCESSFUL : failed("Bad filename"));
      list_length += name.size() + 1;
    }
    EXPECT_EQ(run.qx.output, expected + summary(1, static_cast<int>(c.listed.size()))) << c.pattern;
    EXPECT_EQ(run.qx.exit_code, 1) << c.pattern;
    const std::string folder = c.pattern.substr(0, c.pattern.rfind('\\') + 1);
    EXPECT_EQ(received_block(run, 1), named_request(0x02, static_cast<unsigned>(28672 - list_length), folder + c.taken))
        << c.pattern;
    EXPECT_EQ(names_in(session.pc_dir), std::vector<std::string>{c.taken}) << c.pattern;
  }
}

TEST(ScriptedHandheld, AHandheldCanHoldTheValidShortNamesWithoutSmallLettersOnly) {
  for (const char* name : {"A", "ABCDEFGH.TXT", "A~1.B", "1-2_#.$$$", "\x82.TXT", "\x90T\x8E.TXT"}) {
    EXPECT_TRUE(qx::handheld_can_hold(name)) << name;
  }
  for (const char* name : {"", ".", "..", "X.", ".BASHRC", "a.txt", "A.txt", "\x82t.TXT",
                           "ABCDEFGHI", "A.TEXT", "A B", "A+B", "A\\B", "C:A", "A\x1b", "A\x7f", "A*.TXT", "A..B"}) {
    EXPECT_FALSE(qx::handheld_can_hold(name)) << name;
  }
}

// The trial creation before the request refuses what the creation of the
// received file would refuse, and leaves nothing: neither a new hidden entry
// nor a new file that the umask leaves without a write bit.
TEST(ScriptedHandheld, ATrialCreationLeavesNothingThatTheFetchWouldRefuse) {
  struct Case {
    std::vector<std::string> qx_arguments;
    mode_t umask;
  };
  for (const Case& c : {Case{{"/r", "A.TXT", ".PROFILE"}, 022}, Case{{"/r", "A.TXT"}, 0222}}) {
    HandheldFolders session;
    const mode_t previous = umask(c.umask);
    const ScriptRun run = run_against_script(session, c.qx_arguments, {recv, send(name_list(1, {"A.TXT"}))});
    umask(previous);
    EXPECT_EQ(run.qx.output, waiting() + cleared() + waiting() + failed("File could not be created") + cleared() +
                                 summary(0, 1)) << c.qx_arguments.back();
    EXPECT_EQ(run.qx.exit_code, 2);
    EXPECT_EQ(received_lengths(run), std::vector<std::size_t>{82}) << "the list request only";
    EXPECT_EQ(names_in(session.pc_dir), std::vector<std::string>{}) << c.qx_arguments.back();
  }
}

TEST(ScriptedHandheld, ANameListIsReadOnlyAsFarAsItArrived) {
  struct Case {
    const char* what;
    std::vector<std::string> qx_arguments;
    std::string list;
    std::string output;  // after the waiting text and the cleared line
  };
  const std::vector<Case> cases = {
      {"a listing whose count promises more", {"/l", "*.*"}, name_list(5, {"A.TXT", "B.TXT"}),
       "A.TXT\r\nB.TXT\r\n" + found(2)},
      {"a listing cut inside a name", {"/l", "*.*"}, name_list(2, {"A.TXT"}) + "B.T", "A.TXT\r\n" + found(1)},
      {"a listing with an error report", {"/l", "*.*"}, name_list(0xFFFD, {"A.TXT"}), "Path not found"},
      {"a listing of nothing", {"/l", "*.*"}, name_list(0, {}), found(0)},
      {"a fetch with an error report", {"/r", "*.*"}, name_list(0x8000, {"A.TXT"}), "\tNo files found\r\n"},
  };
  for (const Case& c : cases) {
    HandheldFolders session;
    const ScriptRun run = run_against_script(session, c.qx_arguments, {recv, send(c.list)});
    EXPECT_EQ(run.qx.output, waiting() + cleared() + c.output) << c.what;
    EXPECT_EQ(run.qx.exit_code, 0) << c.what;
  }
}

TEST(ScriptedHandheld, AListLeavingNoRoomForDataEndsTheFetchBeforeAnyFile) {
  // 2 + 2205 names of 13 bytes + one of 5 bytes: exactly the 28672 bytes of
  // the buffer.
  std::vector<std::string> names(2205, "ABCDEFGH.TXT");
  names.push_back("ABCD");
  HandheldFolders session;
  const ScriptRun run = run_against_script(session, {"/r", "*.*"}, {recv, send(name_list(2206, names))});
  EXPECT_EQ(run.qx.output, waiting() + cleared() + "Communications error\r\n" + summary(0, 2206));
  EXPECT_EQ(run.qx.exit_code, 2);
}

TEST(ScriptedHandheld, NamesThatWouldNotFitAreRefusedBeforeAnyMessage) {
  const std::string deep = "ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\";  // 72
  {
    // A listed name joined to the pattern's directory passes 78 characters.
    HandheldFolders session;
    const ScriptRun run = run_against_script(session, {"/r", deep + "*.*"},
                                             {recv, send(name_list(2, {"LONGNAME.TXT", "A.B"})), recv,
                                              send(file_reply(0x21, 512, 0))});
    EXPECT_EQ(run.qx.output, waiting() + cleared() + file_line("Receiving ", "LONGNAME.TXT", failed("Bad filename")) +
                                 file_line("Receiving ", "A.B", failed("File could not be opened")) + summary(0, 2));
    EXPECT_EQ(received_lengths(run), (std::vector<std::size_t>{82, 82}));
    EXPECT_EQ(received_block(run, 1), named_request(0x02, 28672 - 19, deep + "A.B"));
  }
  {
    // A destination pattern longer than 14 characters fails every file.
    HandheldFolders session;
    const ScriptRun run = run_against_script(session, {"/r", "*.*", "????????.???????"},
                                             {recv, send(name_list(2, {"A.TXT", "B.TXT"}))});
    EXPECT_EQ(run.qx.output, waiting() + cleared() + file_line("Receiving ", "A.TXT", failed("Bad filename")) +
                                 file_line("Receiving ", "B.TXT", failed("Bad filename")) + summary(0, 2));
    EXPECT_EQ(run.qx.exit_code, 2);
  }
  {
    // The same for a send: nothing goes out, so no handheld is needed.
    HandheldFolders session;
    write_file(session.pc("A.TXT"), "a");
    const QxEnded run = run_against_script(session, {"/t", "A.TXT", "????????.???????"}, {}).qx;
    EXPECT_EQ(run.output, file_line("Transmitting ", "A.TXT", failed("Bad filename")) + summary(0, 1));
    EXPECT_EQ(run.exit_code, 2);
  }
  {
    // A listing pattern of 78 characters that "*.*" makes longer.
    HandheldFolders session;
    const QxEnded run = run_against_script(session, {"/l", deep + "ABCDE\\"}, {}).qx;
    EXPECT_EQ(run.output, waiting() + "Bad filename\r\n" + cleared() + found(0));
    EXPECT_EQ(run.exit_code, 0);
  }
  {
    // The same pattern for a fetch: the handheld name buffer has no room for
    // "*.*", and the directory alone is never sent.
    HandheldFolders session;
    const QxEnded run = run_against_script(session, {"/r", deep + "ABCDE\\"}, {}).qx;
    EXPECT_EQ(run.output, waiting() + "Bad filename\r\n" + cleared() + "\tNo files found\r\n");
    EXPECT_EQ(run.exit_code, 0);
  }
}

// Server mode: what QX writes for a run of requests ended by REQ_QUIT.
std::string served(const std::vector<std::string>& shown_per_request) {
  std::string output = waiting();
  for (const std::string& shown : shown_per_request) output += waiting() + shown;
  return output + "\r\n";
}

ScriptRun serve_script(const HandheldFolders& session, const std::vector<Step>& steps) {
  return run_against_script(session, {"/s"}, steps);
}

TEST(ScriptedHandheld, ServerModeIgnoresUnknownCodesAndRejectsMalformedRequests) {
  HandheldFolders session;
  write_file(session.pc("A.TXT"), "a");
  const std::string comms = failed("Communications error") + "\r\n";
  const ScriptRun run = serve_script(
      session, {send(named_request(0x05, 512, "A.TXT")), send(named_request(0x07, 512, "A.TXT")),
                send(std::string(1, '\0')), send(named_request(0x06, 0, "*.*")), send("\x02\x00\x02" "A.T"),
                send(named_request(0x06, 512, "*.TXT")), recv, send("\x04")});
  EXPECT_EQ(run.qx.exit_code, 0);
  // Unknown codes get no answer: the list request after them is the first
  // one answered. A block size of 0 and a name without its end fail.
  EXPECT_EQ(run.qx.output, served({"", "", "", comms, comms, "", ""}));
  EXPECT_EQ(received_block(run, 0), name_list(1, {"A.TXT"}));
}

TEST(ScriptedHandheld, ServerModeKeepsTheSmallestBlockSizeAndCutsListsToIt) {
  HandheldFolders session;
  for (const char* name : {"A.TXT", "B.TXT", "C.TXT", "D.TXT"}) write_file(session.pc(name), "0123456789");
  set_file_time(session.pc("B.TXT"), 2021, 4, 4, 6, 0, 0);
  const ScriptRun run = serve_script(
      session, {send(named_request(0x06, 20, "*.TXT")), recv, send(named_request(0x02, 28672, "B.TXT")), recv,
                recv, send(short_message(0x20, 0)), send("\x04")});
  EXPECT_EQ(run.qx.exit_code, 0);
  EXPECT_EQ(received_block(run, 0), name_list(3, {"A.TXT", "B.TXT", "C.TXT"}));  // 20 bytes
  EXPECT_EQ(received_block(run, 1), file_reply(0x20, 20, 10));
  EXPECT_EQ(received_lengths(run), (std::vector<std::size_t>{20, 11, 10}));
  EXPECT_EQ(run.qx.output, served({"", cleared() + "Transmitting B.TXT" + SUCCESSFUL, ""}));
}

// One byte is room enough for a data phase; a list needs two, for its count.
TEST(ScriptedHandheld, ServerModeServesFetchesAndStoresInOneByteBlocks) {
  HandheldFolders session;
  write_file(session.pc("AB.TXT"), "ab");
  const ScriptRun run = serve_script(
      session, {send(named_request(0x02, 1, "AB.TXT")), recv, recv, recv, send(short_message(0x20, 0)),
                send(store_request(1, 2, "CD.TXT")), recv, send("c"), send("d"), recv,
                send(named_request(0x06, 1, "*.TXT")), send("\x04")});
  EXPECT_EQ(run.qx.exit_code, 0);
  EXPECT_EQ(received_lengths(run), (std::vector<std::size_t>{11, 1, 1, 3, 3}));
  EXPECT_EQ(received_block(run, 0).substr(0, 3), short_message(0x20, 1));  // exists, at 1 byte a block
  EXPECT_EQ(received_block(run, 1) + received_block(run, 2), "ab");
  EXPECT_EQ(read_file(session.pc("CD.TXT")), "cd");
  EXPECT_EQ(run.qx.output, served({cleared() + "Transmitting AB.TXT" + SUCCESSFUL,
                                   cleared() + "Receiving CD.TXT" + SUCCESSFUL,
                                   failed("Communications error") + "\r\n", ""}));
}

TEST(ScriptedHandheld, ServerModeAnswersStoresAndFetchesByWhatThePcHolds) {
  HandheldFolders session;
  write_file(session.pc("OLD.TXT"), "keep");
  write_file(session.pc("AB.TXT"), "ab");
  const std::string blank_line = "\r\n";
  const ScriptRun run = serve_script(
      session,
      {// A fetch of a missing file: ST_ABSENT and nothing shown.
       send(named_request(0x02, 512, "NONE.TXT")), recv,
       // A wildcard name that matches but cannot be opened: ST_ABSENT, shown as failed.
       send(named_request(0x02, 512, "A*.TXT")), recv,
       // A store over an existing file, declined by the handheld.
       send(store_request(512, 3, "OLD.TXT")), recv, send(short_message(0x10, 512)),
       // A store of 0 bytes: created empty with the handheld's date.
       send(store_request(512, 0, "EMPTY.TXT")), recv, recv,
       // A store into a folder that does not exist: drained and refused.
       send(store_request(512, 3, "NODIR\\X.TXT")), recv, send("xyz"), recv, send("\x04")});
  EXPECT_EQ(run.qx.exit_code, 0);
  const std::string absent = std::string(1, '\x21') + word(512) + std::string(8, '\0');
  EXPECT_EQ(received_block(run, 0), absent);
  EXPECT_EQ(received_block(run, 1), absent);
  EXPECT_EQ(received_block(run, 2), short_message(0x20, 512));
  EXPECT_EQ(received_block(run, 3), short_message(0x21, 512));
  EXPECT_EQ(received_block(run, 4), short_message(0x20, 0));
  EXPECT_EQ(received_block(run, 5), short_message(0x21, 512));
  EXPECT_EQ(received_block(run, 6), short_message(0x10, 0));
  EXPECT_EQ(run.qx.output,
            served({"", cleared() + "Transmitting A*.TXT" + failed("File could not be opened") + blank_line, "",
                    cleared() + "Receiving EMPTY.TXT" + SUCCESSFUL,
                    cleared() + "Receiving NODIR\\X.TXT" + failed("File could not be created") + blank_line, ""}));
  EXPECT_EQ(read_file(session.pc("OLD.TXT")), "keep");
  EXPECT_EQ(read_file(session.pc("EMPTY.TXT")), "");
  EXPECT_EQ(dos_time_of(session.pc("EMPTY.TXT")), "2021-04-04 06:00:00");
}

}  // namespace
}  // namespace qxtest
