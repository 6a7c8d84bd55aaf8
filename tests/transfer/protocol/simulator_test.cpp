// QX against the simulated Corvantix in one process on the fake clock: every
// operation, the failures of a send, a fetch and a listing, the questions and
// Esc, with QX's output compared byte for byte and the simulator's own
// account of the requests and blocks.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "tests/transfer/protocol/in_process.h"

namespace qxtest {
namespace {

// Follows the file's name on the line. QX echoes the answer as a capital letter and a space,
// whatever case was typed, so the expected outputs below add "Y " or "N \r\n" to it.
const std::string QUESTION = " - overwrite (Y/N)? ";

// The sizes of the blocks that the simulator told of (--verbose) as going
// its way: "received" or "sent".
std::vector<std::size_t> simulator_blocks(const std::string& told, const std::string& way) {
  std::vector<std::size_t> sizes;
  // The direction is spliced into the pattern without a group of its own, so the size is capture
  // 1. The regex needs a name: the iterator keeps a pointer to it, as it does to the searched
  // text, and both must outlive the loop.
  const std::regex line("block [0-9]+ " + way + ", ([0-9]+) bytes");
  // Matches come in the order of the text, so the result is the sequence of blocks and can be
  // compared element by element, not just counted.
  for (auto at = std::sregex_iterator(told.begin(), told.end(), line); at != std::sregex_iterator(); ++at) {
    sizes.push_back(std::stoul((*at)[1]));
  }
  return sizes;
}

// Two handhelds on one cable, the second taking over once the first has
// finished (a simulator that served its one request, then a fresh one).
class OneAfterAnother : public port::Port {
 public:
  // Keeps references to both handhelds, so they must be declared before the cable and outlive the
  // run of QX on it.
  OneAfterAnother(SimulatedHandheld& first, SimulatedHandheld& second) : first_(first), second_(second) {}
  void write_data(std::uint8_t value) override { current().write_data(value); }
  std::uint8_t read_status() override { return current().read_status(); }

 private:
  // Asked again at each port access, so the change of handheld needs no signal: the first access
  // after first_ reports itself finished goes to second_.
  port::Port& current() { return first_.finished() ? static_cast<port::Port&>(second_) : first_; }
  SimulatedHandheld& first_;
  SimulatedHandheld& second_;
};

TEST(Simulator, ASendBatchAgreesOnTheHandheldsBlockSizeAndKeepsDates) {
  InProcess run;
  std::filesystem::create_directory(run.pc("OUT"));
  // Sizes chosen around the 512-byte block: 1024 is two full blocks with no empty one after them,
  // and 1500 is two full blocks and 476 bytes. The empty file has a request and no data block at
  // all.
  const std::string exact = filler(1024, 1), longer = filler(1500, 2);
  write_file(run.pc("OUT/EMPTY.DAT"), "");
  write_file(run.pc("OUT/EXACT.DAT"), exact);
  write_file(run.pc("OUT/LONGER.DAT"), longer);
  // The times set in these tests have even seconds, because a DOS file time counts seconds in
  // steps of two and an odd one could not come back unchanged.
  set_file_time(run.pc("OUT/EMPTY.DAT"), 2001, 2, 3, 4, 5, 6);
  set_file_time(run.pc("OUT/LONGER.DAT"), 2030, 12, 31, 23, 59, 58);
  // QX is told nothing of the block size, so blocks of 512 in the account show that it took the
  // handheld's limit. The account of blocks is written to errors() because of --verbose.
  SimulatedHandheld& simulator = run.serve({"--block-size", "512", "--verbose"});

  // A folder given alone stands for the files in it, and *.BAK keeps each name while replacing its
  // extension: EMPTY.DAT arrives as EMPTY.BAK.
  const QxEnded send = run.qx({"/t", "out", "*.BAK"});
  EXPECT_EQ(send.exit_code, 0);
  EXPECT_EQ(send.output, file_line("Transmitting ", "EMPTY.BAK", SUCCESSFUL) +
                             file_line("Transmitting ", "EXACT.BAK", SUCCESSFUL) +
                             file_line("Transmitting ", "LONGER.BAK", SUCCESSFUL) + summary(3, 3));
  // Requests of 90 bytes; data blocks of at most 512, each exactly sized.
  EXPECT_EQ(simulator_blocks(simulator.errors(), "received"),
            (std::vector<std::size_t>{90, 90, 512, 512, 90, 512, 512, 476}));
  EXPECT_EQ(read_file(run.handheld("EMPTY.BAK")), "");
  EXPECT_EQ(read_file(run.handheld("EXACT.BAK")), exact);
  EXPECT_EQ(read_file(run.handheld("LONGER.BAK")), longer);
  EXPECT_EQ(dos_time_of(run.handheld("EMPTY.BAK")), "2001-02-03 04:05:06");
  EXPECT_EQ(dos_time_of(run.handheld("LONGER.BAK")), "2030-12-31 23:59:58");
}

TEST(Simulator, AFetchBatchBringsTheListedFilesWithTheirDates) {
  InProcess run;
  std::filesystem::create_directory(run.handheld("DOCS"));
  const std::string big = filler(70000, 5);
  write_file(run.handheld("DOCS/X.TXT"), big);
  write_file(run.handheld("DOCS/Y.TXT"), "");
  // Lies in the same folder but does not fit *.TXT, so a list that ignored the pattern would show
  // up as a third name.
  write_file(run.handheld("DOCS/Z.DOC"), "not matched");
  set_file_time(run.handheld("DOCS/X.TXT"), 1988, 6, 7, 8, 9, 10);
  std::filesystem::create_directory(run.pc("IN"));
  SimulatedHandheld& simulator = run.serve({"--block-size", "1000", "--verbose"});

  // The request goes out in capitals. The list brings back bare names, so QX has to put the folder
  // in front again for each fetch: X.TXT is asked for as A:\DOCS\X.TXT. On the PC side the same
  // name goes under IN.
  const QxEnded fetch = run.qx({"/r", "a:\\docs\\*.txt", "IN"});
  EXPECT_EQ(fetch.exit_code, 0);
  EXPECT_EQ(fetch.output, waiting() + cleared() + file_line("Receiving ", "IN\\X.TXT", SUCCESSFUL) +
                              file_line("Receiving ", "IN\\Y.TXT", SUCCESSFUL) + summary(2, 2));
  EXPECT_EQ(simulator.output(), "list A:\\DOCS\\*.TXT: 2 names: X.TXT Y.TXT\n"
                                "fetch A:\\DOCS\\X.TXT: 70000 bytes\nfetch A:\\DOCS\\Y.TXT: 0 bytes\n");
  // The list of 14 bytes, then each FileReply and the data in blocks of 1000.
  std::vector<std::size_t> sent = {14, 11};
  // 70000 bytes in blocks of 1000 make exactly 70 full blocks with no short one at the end.
  sent.insert(sent.end(), 70, 1000);
  // The reply for Y.TXT, which is empty and so has no data block after it.
  sent.push_back(11);
  EXPECT_EQ(simulator_blocks(simulator.errors(), "sent"), sent);
  EXPECT_EQ(read_file(run.pc("IN/X.TXT")), big);
  EXPECT_EQ(read_file(run.pc("IN/Y.TXT")), "");
  EXPECT_EQ(dos_time_of(run.pc("IN/X.TXT")), "1988-06-07 08:09:10");
}

TEST(Simulator, AListingShowsWhatTheHandheldHasOrWhyNot) {
  InProcess run;
  // B.TXT is written before A.TXT, so the sorted listing expected below is not simply the order of
  // creation.
  for (const char* name : {"B.TXT", "A.TXT", "C.TXT", "D.TXT", "E.TXT", "F.TXT", "G.TXT", "H.TXT", "I.TXT",
                           "J.TXT", "K.TXT", "L.TXT"}) {
    write_file(run.handheld(name), name);
  }
  SimulatedHandheld& simulator = run.serve();
  struct Case {
    std::string pattern;
    std::string after_waiting;
  };
  // One simulator answers all four in turn. A lower-case pattern is sent in capitals, and a path
  // ending in a backslash gets *.* added, as the simulator's account at the end shows. For a
  // missing path the message stands alone, with no line end and no count after it.
  const std::vector<Case> cases = {
      {"a.txt", "A.TXT\r\n" + found(1)},
      {"*.*", "A.TXT\r\nB.TXT\r\nC.TXT\r\nD.TXT\r\nE.TXT\r\nF.TXT\r\nG.TXT\r\nH.TXT\r\nI.TXT\r\nJ.TXT\r\nK.TXT\r\n"
              "L.TXT\r\n" + found(12)},
      {"*.DOC", found(0)},
      {"NODIR\\", "Path not found"},
  };
  for (const Case& c : cases) {
    const QxEnded listing = run.qx({"/l", c.pattern});
    EXPECT_EQ(listing.output, waiting() + cleared() + c.after_waiting) << c.pattern;
    // A listing ends with 0 in each of these cases, even when nothing matched or the path is
    // missing, so just the text tells them apart.
    EXPECT_EQ(listing.exit_code, 0) << c.pattern;
  }
  EXPECT_EQ(simulator.output(), "list A.TXT: 1 name: A.TXT\nlist *.*: 12 names: A.TXT B.TXT C.TXT D.TXT E.TXT "
                                "F.TXT G.TXT H.TXT I.TXT J.TXT K.TXT L.TXT\nlist *.DOC: 0 names\n"
                                "list NODIR\\*.*: path not found\n");
}

TEST(Simulator, EachFailureOfASendEndsItsFileAndTheBatchGoesOn) {
  struct Case {
    const char* what;
    std::vector<std::string> options;
    bool second_simulator;  // the first one serves one request only
    std::vector<std::string> arguments;
    std::string output;
    // 2 when none of the files got through and 1 when some did; a batch that fully succeeds ends
    // with 0.
    int exit_code;
  };
  const std::string b_sent = file_line("Transmitting ", "B.TXT", SUCCESSFUL);
  // In ?+.TXT the question mark takes its letter from the source name, so A.TXT becomes A+.TXT,
  // which is refused as a name. The other two cases fail on A.TXT alone, and B.TXT going through
  // proves that the batch continued.
  const std::vector<Case> cases = {
      {"the names refused", {}, false, {"/t", "?.TXT", "?+.TXT"},
       file_line("Transmitting ", "A+.TXT", failed("Bad filename")) +
           file_line("Transmitting ", "B+.TXT", failed("Bad filename")) + summary(0, 2), 2},
      {"not stored", {"--refuse-store", "--once"}, true, {"/t", "?.TXT"},
       file_line("Transmitting ", "A.TXT", failed("Disk full or directory does not exist")) + b_sent +
           summary(1, 2), 1},
      {"a reply too long for its block", {"--fault", "too-long,dir=send", "--give-up", "1"}, false, {"/t", "?.TXT"},
       file_line("Transmitting ", "A.TXT", failed("Communications error")) + b_sent + summary(1, 2), 1},
  };
  for (const Case& c : cases) {
    // A new session for each case: a B.TXT stored by an earlier case would otherwise bring up the
    // overwrite question.
    InProcess run;
    write_file(run.pc("A.TXT"), "first");
    write_file(run.pc("B.TXT"), "second");
    QxEnded send;
    if (c.second_simulator) {
      // The first handheld refuses A.TXT and, because of --once, is then finished; the second has
      // no such option and takes B.TXT into the same folder. Exactly two options are passed on by
      // index, so a case with second_simulator set must have at least two.
      SimulatedHandheld first(run.clock, {"serve", run.handheld_dir, c.options[0], c.options[1]});
      SimulatedHandheld second(run.clock, {"serve", run.handheld_dir});
      OneAfterAnother cable(first, second);
      TestKeys keys;
      send = run_qx_in_process(c.arguments, cable, run.clock, keys);
    } else {
      run.serve(c.options);
      send = run.qx(c.arguments);
    }
    EXPECT_EQ(send.output, c.output) << c.what;
    EXPECT_EQ(send.exit_code, c.exit_code) << c.what;
  }
}

TEST(Simulator, ABadChecksumIsRetriedWithoutAWord) {
  InProcess run;
  const std::string data = filler(5000, 9);
  write_file(run.pc("A.BIN"), data);
  SimulatedHandheld& simulator = run.serve({"--fault", "bad-checksum,block=3", "--start-delay", "1"});
  const QxEnded send = run.qx({"/t", "A.BIN"});
  EXPECT_EQ(send.output, file_line("Transmitting ", "A.BIN", SUCCESSFUL) + summary(1, 1));
  EXPECT_EQ(send.exit_code, 0);
  EXPECT_EQ(read_file(run.handheld("A.BIN")), data);
  // The output expected above is the same as that of a transfer without errors. This check proves
  // that the fault really happened and that the block was recovered.
  EXPECT_NE(simulator.errors().find("fired"), std::string::npos) << simulator.errors();
}

TEST(Simulator, PcSideSearchesThatFindNothingOrFailWriteTheirSummary) {
  InProcess run;
  // No handheld is started here: the search on the PC ends the run before one is needed. A pattern
  // without a match gives a message and 0, while a missing folder leaves the output empty and
  // gives 2.
  const QxEnded none = run.qx({"/t", "NOSUCH.*"});
  EXPECT_EQ(none.output, "\tNo files found\r\n");
  EXPECT_EQ(none.exit_code, 0);
  const QxEnded missing_path = run.qx({"/t", "NODIR\\*.*"});
  EXPECT_EQ(missing_path.output, "");
  EXPECT_EQ(missing_path.exit_code, 2);
}

TEST(Simulator, OverwriteQuestionsAreAnsweredOneKeyEach) {
  InProcess run;
  for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) {
    write_file(run.pc(name), std::string("new ") + name);
    write_file(run.handheld(name), "old");
  }
  run.serve();
  // One key per file and no Enter; y and Y count alike. The N leaves A.TXT untouched but still in
  // the total, hence 2 of 3 and exit code 1.
  const QxEnded send = run.qx({"/t", "*.TXT"}, "nyY");
  const std::string question_of = cleared() + "Transmitting ";
  EXPECT_EQ(send.output, waiting() + question_of + "A.TXT" + cleared() + "A.TXT" + QUESTION + "N \r\n" + cleared() +
                             waiting() + question_of + "B.TXT" + cleared() + "B.TXT" + QUESTION + "Y " +
                             question_of + "B.TXT" + SUCCESSFUL + cleared() + waiting() + question_of + "C.TXT" +
                             cleared() + "C.TXT" + QUESTION + "Y " + question_of + "C.TXT" + SUCCESSFUL +
                             cleared() + summary(2, 3));
  EXPECT_EQ(send.exit_code, 1);
  EXPECT_EQ(read_file(run.handheld("A.TXT")), "old");
  EXPECT_EQ(read_file(run.handheld("B.TXT")), "new B.TXT");
  EXPECT_EQ(read_file(run.handheld("C.TXT")), "new C.TXT");
}

TEST(Simulator, AFetchDeclinedAtTheQuestionAsksTheHandheldNothing) {
  InProcess run;
  write_file(run.pc("A.TXT"), "mine");
  write_file(run.handheld("A.TXT"), "theirs");
  write_file(run.handheld("B.TXT"), "new");
  SimulatedHandheld& simulator = run.serve();
  // A single key is enough for two files: B.TXT is not on the PC, so it raises no question.
  const QxEnded fetch = run.qx({"/r", "*.TXT"}, "n");
  EXPECT_EQ(fetch.output, waiting() + cleared() + waiting() + cleared() + "A.TXT" + QUESTION + "N \r\n" + cleared() +
                              file_line("Receiving ", "B.TXT", SUCCESSFUL) + summary(1, 2));
  EXPECT_EQ(fetch.exit_code, 1);
  EXPECT_EQ(read_file(run.pc("A.TXT")), "mine");
  // No fetch of A.TXT appears. For a fetch, QX finds the existing file on its own side and asks
  // before it sends the request, so a refusal costs no exchange.
  EXPECT_EQ(simulator.output(), "list *.TXT: 2 names: A.TXT B.TXT\nfetch B.TXT: 3 bytes\n");
}

TEST(Simulator, EscOrCtrlCAtTheQuestionEndsQxAtOnce) {
  for (const char* key : {"\x1b", "\x03"}) {
    InProcess run;
    write_file(run.pc("A.TXT"), "new");
    write_file(run.handheld("A.TXT"), "old");
    run.serve();
    const QxEnded fetch = run.qx({"/r", "A.TXT"}, key);
    // The output stops right after the question: no echo, no line end and no summary. Esc while
    // waiting or during a transfer is different, as it ends the batch with a summary and the usual
    // exit code.
    EXPECT_EQ(fetch.output, waiting() + cleared() + waiting() + cleared() + "A.TXT" + QUESTION);
    EXPECT_EQ(fetch.exit_code, 255);
    EXPECT_EQ(read_file(run.pc("A.TXT")), "new");
  }
}

// A file sent under its 8.3 name keeps it when a name that folds onto it
// joins the folder: fetching the handheld's copy back replaces that file and
// no other, and the name typed in full still sends it.
TEST(Simulator, AShortNameStaysWithItsFileWhenANameFoldingOntoItAppears) {
  InProcess run;
  write_file(run.pc("resume.doc"), "plain");
  run.serve();
  EXPECT_EQ(run.qx({"/t", "*.*"}).exit_code, 0);
  EXPECT_EQ(read_file(run.handheld("RESUME.DOC")), "plain");

  // The accented letters are written as UTF-8 bytes. A hex escape runs on through any hex digits,
  // but the s and the dot that follow are none, so each escape ends where it should. Without its
  // accents this name is RESUME.DOC too.
  write_file(run.pc("R\xC3\xA9sum\xC3\xA9.doc"), "accented");  // Résumé.doc
  write_file(run.handheld("RESUME.DOC"), "edited on the handheld");
  run.serve();
  // The y is needed because RESUME.DOC already stands for resume.doc on the PC, which brings up
  // the question.
  const QxEnded fetch = run.qx({"/r", "RESUME.DOC"}, "y");
  EXPECT_EQ(fetch.exit_code, 0) << fetch.output;
  EXPECT_EQ(read_file(run.pc("resume.doc")), "edited on the handheld");
  EXPECT_EQ(read_file(run.pc("R\xC3\xA9sum\xC3\xA9.doc")), "accented");

  // With the handheld's copy gone, the next send raises no question, and none is answered there.
  std::filesystem::remove(run.handheld("RESUME.DOC"));
  // A fresh simulator starts with an empty account, so the one line expected at the end is this
  // last send and not the earlier requests.
  SimulatedHandheld& simulator = run.serve();
  EXPECT_EQ(run.qx({"/t", "resume.doc"}).exit_code, 0);
  // This text came from the handheld and was fetched into resume.doc, so finding it here shows
  // that resume.doc was sent and not the accented file, which would have brought "accented".
  EXPECT_EQ(read_file(run.handheld("RESUME.DOC")), "edited on the handheld");
  EXPECT_EQ(simulator.output(), "store RESUME.DOC: 22 bytes\n");
}

// Keys that remove the handheld's file just before the answer to the
// question: the file is gone by the time QX asks for it.
class AnswerAfterRemoving : public TestKeys {
 public:
  explicit AnswerAfterRemoving(std::string path) : TestKeys("y"), path_(std::move(path)) {}
  dos::Key read_key() override {
    // Done inside read_key because that falls after QX has learnt of the file and before it asks
    // for the contents. Removing a file that is already gone returns false and does not throw, so
    // further keys would do no harm.
    std::filesystem::remove(path_);
    return TestKeys::read_key();
  }

 private:
  std::string path_;
};

TEST(Simulator, AFetchAnsweredYesThenAbsentLeavesThePcFileAsItWas) {
  InProcess run;
  write_file(run.pc("X.TXT"), "pc copy");
  write_file(run.handheld("X.TXT"), "handheld copy");
  run.serve();
  AnswerAfterRemoving keys(run.handheld("X.TXT"));
  const QxEnded fetch = run.qx_with_keys({"/r", "X.TXT"}, keys);
  EXPECT_EQ(fetch.output, waiting() + cleared() + waiting() + cleared() + "X.TXT" + QUESTION + "Y " + waiting() +
                              cleared() + "Receiving X.TXT" + failed("File could not be opened") + cleared() +
                              summary(0, 1));
  EXPECT_EQ(fetch.exit_code, 2);
  // The PC's copy must not be emptied or replaced before the handheld has answered the request, or
  // a yes followed by a failure would lose it.
  EXPECT_EQ(read_file(run.pc("X.TXT")), "pc copy");
  // Looks at the whole folder, so a partial or temporary file left behind would fail the test as
  // well.
  EXPECT_EQ(names_in(run.pc_dir), std::vector<std::string>{"X.TXT"});
}

TEST(Simulator, AFetchThatCannotBeWrittenOnThePcIsRefusedToTheHandheld) {
  {
    InProcess run;
    write_file(run.handheld("A.TXT"), "a");
    run.serve();
    const QxEnded fetch = run.qx({"/r", "A.TXT", "NODIR\\"});
    // The trial creation fails before the status line names the file.
    EXPECT_EQ(fetch.output, waiting() + cleared() + waiting() + failed("File could not be created") + cleared() +
                                summary(0, 1));
    EXPECT_EQ(fetch.exit_code, 2);
  }
  {
    // The PC's disk fills up: the rest is drained, the partial file
    // deleted, and the handheld told.
    InProcess run;
    write_file(run.handheld("BIG.BIN"), filler(100000, 4));
    write_file(run.handheld("SMALL.TXT"), "fits");
    SimulatedHandheld& simulator = run.serve();
    // The last argument limits the size of a file QX can write, standing in for a full disk:
    // 100000 bytes go over 50000, while the 4 of SMALL.TXT fit.
    const QxEnded fetch = run.qx({"/r", "*.*"}, "", 50000);
    EXPECT_EQ(fetch.output, waiting() + cleared() +
                                file_line("Receiving ", "BIG.BIN", failed("Disk full or directory does not exist")) +
                                file_line("Receiving ", "SMALL.TXT", SUCCESSFUL) + summary(1, 2));
    EXPECT_EQ(fetch.exit_code, 1);
    EXPECT_FALSE(file_exists(run.pc("BIG.BIN")));
    EXPECT_EQ(read_file(run.pc("SMALL.TXT")), "fits");
    // The handheld counts all 100000 bytes as sent although QX could not store them. Reading the
    // rest keeps both ends in step, which lets the fetch of SMALL.TXT follow on the same link.
    EXPECT_EQ(simulator.output(), "list *.*: 2 names: BIG.BIN SMALL.TXT\n"
                                  "fetch BIG.BIN: 100000 bytes sent, not stored (status 0x10)\n"
                                  "fetch SMALL.TXT: 4 bytes\n");
  }
}

TEST(Simulator, AFailedListEndsTheFetchWithNothingFound) {
  InProcess run;
  write_file(run.handheld("A.TXT"), "a");
  run.serve({"--fault", "too-long,dir=send", "--give-up", "1"});
  const QxEnded fetch = run.qx({"/r", "*.*"});
  // A.TXT is there, so "No files found" comes from the failed list and not from an empty folder.
  // The exit code is 0 as for a search without a match; the line about the communications error
  // makes the difference.
  EXPECT_EQ(fetch.output, waiting() + "Communications error\r\n" + cleared() + "\tNo files found\r\n");
  EXPECT_EQ(fetch.exit_code, 0);
}

TEST(Simulator, EscEndsTheBatchAndTheFilesAfterItCountAsNotSent) {
  {
    // No handheld at all: Esc while waiting for the first of three.
    InProcess run;
    for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) write_file(run.pc(name), name);
    // All three files count in the total though QX never got past the first.
    const QxEnded send = run.qx({"/t", "*.TXT"});
    EXPECT_EQ(send.output, waiting() + cleared() + summary(0, 3));
    EXPECT_EQ(send.exit_code, 2);
  }
  {
    // A listing given up while waiting shows no files.
    InProcess run;
    const QxEnded listing = run.qx({"/l", "*.*"});
    EXPECT_EQ(listing.output, waiting() + cleared() + found(0));
    EXPECT_EQ(listing.exit_code, 0);
  }
  {
    // Esc during the second of three fetched files: the handheld stalls in
    // that file's data (block 9: list 1-2, first file 3-6, second 7-10),
    // and the user gives up while it does.
    InProcess run;
    // Each file holds its own name, 5 bytes, and so takes one data block. The block number of the
    // fault below depends on that: longer contents would shift it.
    for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) write_file(run.handheld(name), name);
    SimulatedHandheld& simulator = run.serve({"--fault", "stall,block=9,ticks=400", "--give-up", "1"});
    // Esc is held back until the simulator reports that the fault fired. The list and A.TXT are
    // complete by then, so the user gives up inside B.TXT and not at some earlier wait.
    TestKeys keys("", [&simulator] { return simulator.errors().find("fired") != std::string::npos; });
    const QxEnded fetch = run.qx_with_keys({"/r", "*.TXT"}, keys);
    // B.TXT is cleared away without a failure message, since the user ended it. It and C.TXT,
    // which was never begun, both count as not transferred: 1 of 3.
    EXPECT_EQ(fetch.output, waiting() + cleared() + file_line("Receiving ", "A.TXT", SUCCESSFUL) + waiting() +
                                cleared() + "Receiving B.TXT" + cleared() + summary(1, 3));
    EXPECT_EQ(fetch.exit_code, 1);
    EXPECT_FALSE(file_exists(run.pc("C.TXT")));
  }
}

TEST(Simulator, AHandheldThatStartsLateIsServedWithoutAWord) {
  InProcess run;
  write_file(run.handheld("A.TXT"), "late");
  run.serve({"--start-delay", "3"});
  const QxEnded fetch = run.qx({"/r", "A.TXT"});
  // The same text as with a handheld that is ready at once: the delay adds no message and no
  // second waiting text.
  EXPECT_EQ(fetch.output, waiting() + cleared() + file_line("Receiving ", "A.TXT", SUCCESSFUL) + summary(1, 1));
  EXPECT_EQ(read_file(run.pc("A.TXT")), "late");
}

}  // namespace
}  // namespace qxtest
