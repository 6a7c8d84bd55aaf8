// Send, fetch and list as operations of a program that prints nothing of
// QX's: against the simulated Corvantix in one process on the fake clock,
// each returns its outcome and what it learnt, tells its events to the report
// in force, writes nothing to the console, and gives up after the
// connection limit.
#include <gtest/gtest.h>

#include <optional>

#include "platform/dos/keyboard.h"
#include "tests/support/fakes_in_force.h"
#include "tests/support/lines_at_rest.h"
#include "tests/transfer/protocol/in_process.h"
#include "transfer/link/exchange.h"
#include "transfer/protocol/fetch.h"
#include "transfer/protocol/listing.h"
#include "transfer/protocol/send.h"
#include "transfer/protocol/transfer_report.h"

namespace qxtest {
namespace {

// Every event as a line, and a fixed answer to the overwrite question.
class RecordingReport : public qx::TransferReport {
 public:
  explicit RecordingReport(bool agree = true) : agree_(agree) {}
  void waiting() override { events.push_back("waiting"); }
  void closed() override { events.push_back("closed"); }
  // The name is recorded as it is given and the side only as a suffix, so a fetch into a PC path
  // reads "fetch PATH (handheld)" and a store reads "send NAME".
  void file_started(qx::Direction direction, std::string_view name, bool from_handheld) override {
    events.push_back(std::string(direction == qx::Direction::send ? "send " : "fetch ") + std::string(name) +
                     (from_handheld ? " (handheld)" : ""));
  }
  void progress_started(std::uint32_t size) override { events.push_back("progress of " + std::to_string(size)); }
  // Only the latest count is kept, so the expected events do not depend on how many blocks a file
  // takes.
  void progress_advanced(std::uint32_t done) override { last_progress = done; }
  void file_ended(int outcome) override { events.push_back("ended " + std::to_string(outcome)); }
  // The question is recorded before the answer goes back, so its place among the events shows when
  // it was asked.
  bool overwrite_agreed(qx::Direction, std::string_view name, bool) override {
    events.push_back("overwrite " + std::string(name) + "?");
    return agree_;
  }
  void overwrite_declined() override { events.push_back("declined"); }
  void operation_failed(int outcome) override { events.push_back("failed " + std::to_string(outcome)); }

  std::vector<std::string> events;
  std::uint32_t last_progress = 0;

 private:
  bool agree_;
};

class Operations : public ::testing::Test {
 protected:
  // Puts the port in force together with the fixture's clock, keys and console. emplace ends any
  // earlier fakes first, so a test may attach more than once. lines_at_rest takes no port and so
  // has to follow the fakes.
  void attach(port::Port& port) {
    fakes_.emplace(run.clock, port, keys, &console);
    test_support::lines_at_rest();
  }
  void serve(const std::vector<std::string>& options = {}) { attach(run.serve(options)); }
  void TearDown() override {
    // The limit is set by a free function and not held by the fixture, so it is lifted here;
    // otherwise a limit set by one test could reach the next one in this process.
    qx::set_connection_limit(qx::NO_CONNECTION_LIMIT);
    fakes_.reset();
  }

  InProcess run;
  dos::ScriptedKeyboard keys{""};
  std::string console;

 private:
  // Declared last, so that it is destroyed before the clock, keys and console it was given, even
  // without the reset in TearDown.
  std::optional<test_support::FakesInForce> fakes_;
};

TEST_F(Operations, AListingGivesTheNamesAndTellsOnlyTheReport) {
  write_file(run.handheld("ONE.TXT"), "1");
  write_file(run.handheld("TWO.DAT"), "22");
  serve();
  RecordingReport report;
  // Declared after the report, so it goes out of scope first and the report outlives its time in
  // force.
  const qx::ReportInForce in_force(report);
  const qx::ListResult listed = qx::list_files("*.*");
  EXPECT_EQ(listed.outcome, qx::OUTCOME_DONE);
  std::vector<std::string> names = listed.names;
  // Sorted because the order in which the handheld lists its files is not part of what is checked.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"ONE.TXT", "TWO.DAT"}));
  EXPECT_EQ(listed.error_report, 0);
  EXPECT_EQ(report.events, (std::vector<std::string>{"waiting", "closed"}));
  EXPECT_EQ(console, "");
}

TEST_F(Operations, AFetchGivesTheFilesSizeAndDate) {
  const std::string data = filler(3000, 4);
  write_file(run.handheld("DATA.BIN"), data);
  set_file_time(run.handheld("DATA.BIN"), 1999, 12, 31, 23, 59, 58);
  // 3000 bytes at 1000 a block fill three blocks exactly, with no short block at the end.
  serve({"--block-size", "1000"});
  RecordingReport report;
  const qx::ReportInForce in_force(report);
  const std::string target = dos_path_of(run.pc("DATA.BIN"));
  const qx::FetchResult fetched = qx::fetch_file("DATA.BIN", target.c_str());
  EXPECT_EQ(fetched.outcome, qx::OUTCOME_DONE);
  EXPECT_EQ(fetched.facts.size, 3000u);
  // DOS packs the date as years since 1980, month and day: 19 << 9 | 12 << 5 | 31 is 10143.
  EXPECT_EQ(fetched.facts.date, (1999 - 1980) << 9 | 12 << 5 | 31);
  // The time is packed as hours, minutes and seconds halved: 58 seconds become 29, and the whole
  // is 49021. An odd second could not come back exactly, so the times set in these tests are even.
  EXPECT_EQ(fetched.facts.time, 23 << 11 | 59 << 5 | 29);
  EXPECT_EQ(read_file(run.pc("DATA.BIN")), data);
  EXPECT_EQ(dos_time_of(run.pc("DATA.BIN")), "1999-12-31 23:59:58");
  // The number after "ended" is the outcome given to file_ended: 1 for a finished file here, 2 for
  // a declined one in the overwrite test.
  EXPECT_EQ(report.events, (std::vector<std::string>{"waiting", "fetch " + target + " (handheld)", "progress of 3000",
                                                     "ended 1", "closed"}));
  EXPECT_EQ(report.last_progress, 3000u);
  EXPECT_EQ(console, "");
}

TEST_F(Operations, AFetchOfAFileTheHandheldLacksIsNoOpen) {
  serve();
  const std::string target = dos_path_of(run.pc("NONE.TXT"));
  EXPECT_EQ(qx::fetch_file("NONE.TXT", target.c_str()).outcome, qx::OUTCOME_NO_OPEN);
  EXPECT_EQ(console, "");
}

TEST_F(Operations, AStoreArrivesWholeWithItsDate) {
  const std::string data = filler(1500, 7);
  write_file(run.pc("NOTE.TXT"), data);
  set_file_time(run.pc("NOTE.TXT"), 2024, 2, 29, 12, 30, 10);
  serve();
  RecordingReport report;
  const qx::ReportInForce in_force(report);
  EXPECT_EQ(qx::store_file(dos_path_of(run.pc("NOTE.TXT")).c_str(), "NOTE.TXT"), qx::OUTCOME_DONE);
  EXPECT_EQ(read_file(run.handheld("NOTE.TXT")), data);
  EXPECT_EQ(dos_time_of(run.handheld("NOTE.TXT")), "2024-02-29 12:30:10");
  EXPECT_EQ(report.events,
            (std::vector<std::string>{"waiting", "send NOTE.TXT", "progress of 1500", "ended 1", "closed"}));
  EXPECT_EQ(console, "");
}

// The report answers the handheld's question: agreeing replaces the file,
// declining leaves it as it was and ends the file quietly.
TEST_F(Operations, AStoreOverAnExistingFileGoesAsTheReportAnswers) {
  for (const bool agree : {true, false}) {
    SCOPED_TRACE(agree ? "agreed" : "declined");
    // Both files are written anew in each round, since the agreed round leaves "new" on the
    // handheld and the declined round needs "old" there again.
    write_file(run.pc("SAME.TXT"), "new");
    write_file(run.handheld("SAME.TXT"), "old");
    serve();
    RecordingReport report(agree);
    const qx::ReportInForce in_force(report);
    const int outcome = qx::store_file(dos_path_of(run.pc("SAME.TXT")).c_str(), "SAME.TXT");
    EXPECT_EQ(outcome, agree ? qx::OUTCOME_DONE : qx::OUTCOME_QUIET);
    EXPECT_EQ(read_file(run.handheld("SAME.TXT")), agree ? "new" : "old");
    const std::vector<std::string> asked = {"waiting", "send SAME.TXT", "overwrite SAME.TXT?"};
    // Agreeing starts the file a second time, so "send SAME.TXT" appears both before the question
    // and after it. Declining reports no progress, yet the file still ends, with outcome 2.
    const std::vector<std::string> after = agree ? std::vector<std::string>{"send SAME.TXT", "progress of 3", "ended 1"}
                                                 : std::vector<std::string>{"declined", "ended 2"};
    std::vector<std::string> expected = asked;
    expected.insert(expected.end(), after.begin(), after.end());
    expected.push_back("closed");
    EXPECT_EQ(report.events, expected);
  }
}

TEST_F(Operations, ANameTooLongIsRefusedBeforeAnythingIsSent) {
  // The PC file exists, so the store has nothing but the handheld name to be refused for.
  write_file(run.pc("F.TXT"), "x");
  // The verbose simulator notes the blocks it receives in errors(), which gives the search for
  // "received" below something to find if a block did go out.
  serve({"--verbose"});
  const std::string long_name(79, 'A');
  EXPECT_EQ(qx::store_file(dos_path_of(run.pc("F.TXT")).c_str(), long_name.c_str()), qx::OUTCOME_BAD_NAME);
  EXPECT_EQ(qx::list_files(long_name).outcome, qx::OUTCOME_BAD_NAME);
  EXPECT_EQ(run.simulator->errors().find("received"), std::string::npos);
}

// Nothing answers: with a limit every operation fails as a communications
// error once that many ticks have passed, where QX would wait until Esc.
TEST_F(Operations, AHandheldThatDoesNotAnswerFailsEachOperationAfterTheLimit) {
  SilentLine silent;
  attach(silent);
  write_file(run.pc("F.TXT"), "x");
  // In ticks of the fake clock: at about 18.2 a second, 40 are some 2.2 seconds, which pass
  // without the test really waiting.
  constexpr std::uint32_t LIMIT = 40;
  qx::set_connection_limit(LIMIT);
  const std::string pc_file = dos_path_of(run.pc("F.TXT"));
  const std::string fetched = dos_path_of(run.pc("G.TXT"));
  // Reduces the three operations to their outcome alone, as list and fetch return structures and
  // store a plain number.
  struct Case {
    const char* operation;
    std::function<int()> run;
  };
  const std::vector<Case> cases = {
      {"list", [] { return qx::list_files("*.*").outcome; }},
      {"fetch", [&] { return qx::fetch_file("G.TXT", fetched.c_str()).outcome; }},
      {"store", [&] { return qx::store_file(pc_file.c_str(), "F.TXT"); }},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.operation);
    // Taken afresh for each operation, because the limit counts from the start of each one and not
    // across all three. The unsigned difference stays right even if the tick count wraps.
    const std::uint32_t start = run.clock.ticks();
    EXPECT_EQ(each.run(), qx::OUTCOME_COMMS);
    EXPECT_GE(run.clock.ticks() - start, LIMIT);
  }
  EXPECT_EQ(console, "");
}

}  // namespace
}  // namespace qxtest
