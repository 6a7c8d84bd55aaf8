// QX in server mode (QX /s) driven by the simulated Corvantix's requests, in
// one process on the fake clock: what it serves, what it shows, and the
// failures that server mode survives.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "tests/transfer/protocol/in_process.h"

namespace qxtest {
namespace {

struct Served {
  QxEnded qx;
  std::string requests;  // the simulator's line per request
  int requests_exit_code;
  std::string told;      // the simulator's --verbose account of the blocks
};

Served serve(InProcess& run, const std::vector<std::string>& requests, long file_size_limit = -1,
             const std::vector<std::string>& simulator_options = {}) {
  std::vector<std::string> script = simulator_options;
  script.push_back("--verbose");
  script.insert(script.end(), requests.begin(), requests.end());
  SimulatedHandheld& requester = run.request(script);
  Served served{};
  served.qx = run.qx({"/s"}, "", file_size_limit);
  EXPECT_TRUE(requester.finished()) << "the requests did not finish";
  served.requests = requester.output();
  served.requests_exit_code = requester.exit_code();
  served.told = requester.errors();
  return served;
}

// What QX shows: the waiting text at the start and before each request, what
// each request leaves after it, and the line end at the end.
std::string shown(const std::vector<std::string>& per_request) {
  std::string output = waiting();
  for (const std::string& after : per_request) output += waiting() + after;
  return output + "\r\n";
}

std::string transfer(const std::string& status_and_name, const std::string& ending) {
  return cleared() + status_and_name + ending + (ending == SUCCESSFUL ? "" : "\r\n");
}

TEST(ServerMode, ServesFetchesStoresAndListsWithDatesBothWays) {
  InProcess session;
  const std::string pc_data = filler(3000, 11);
  write_file(session.pc("PC.DAT"), pc_data);
  set_file_time(session.pc("PC.DAT"), 2004, 5, 6, 7, 8, 10);
  write_file(session.pc("OLD.TXT"), "old");
  const std::string handheld_data = filler(2000, 12);
  write_file(session.handheld("HH.DAT"), handheld_data);
  set_file_time(session.handheld("HH.DAT"), 1996, 1, 2, 3, 4, 6);
  write_file(session.handheld("NEW.TXT"), "new");

  const Served run = serve(session, {"list *.DAT bs=512", "fetch PC.DAT bs=28672", "store HH.DAT",
                                     "store NEW.TXT as OLD.TXT no", "store NEW.TXT as OLD.TXT yes",
                                     "fetch NONE.TXT", "code 5", "code 0", "code 7", "quit"});
  EXPECT_EQ(run.qx.exit_code, 0);
  EXPECT_EQ(run.requests_exit_code, 0) << run.requests;
  EXPECT_EQ(run.qx.output, shown({"", transfer("Transmitting PC.DAT", SUCCESSFUL),
                                  transfer("Receiving HH.DAT", SUCCESSFUL), "",
                                  transfer("Receiving OLD.TXT", SUCCESSFUL), "", "", "", "", ""}));
  EXPECT_EQ(run.requests, "list *.DAT: 1 name: PC.DAT\nfetch PC.DAT: 3000 bytes\nstore HH.DAT as HH.DAT: 2000 bytes\n"
                          "store NEW.TXT as OLD.TXT: exists, not overwritten\n"
                          "store NEW.TXT as OLD.TXT: exists, overwritten, 3 bytes\nfetch NONE.TXT: absent\n"
                          "code 0x05: sent\ncode 0x00: sent\ncode 0x07: sent\nquit: sent\n");
  EXPECT_EQ(read_file(session.handheld("PC.DAT")), pc_data);
  EXPECT_EQ(dos_time_of(session.handheld("PC.DAT")), "2004-05-06 07:08:10");
  EXPECT_EQ(read_file(session.pc("HH.DAT")), handheld_data);
  EXPECT_EQ(dos_time_of(session.pc("HH.DAT")), "1996-01-02 03:04:06");
  EXPECT_EQ(read_file(session.pc("OLD.TXT")), "new");

  // The first request's 512 holds for the rest of server mode, both ways.
  const std::regex data_block("block [0-9]+ (sent|received), ([0-9]+) bytes");
  std::vector<std::size_t> sizes;
  for (auto at = std::sregex_iterator(run.told.begin(), run.told.end(), data_block); at != std::sregex_iterator();
       ++at) {
    sizes.push_back(std::stoul((*at)[2]));
  }
  EXPECT_EQ(std::count(sizes.begin(), sizes.end(), 512), 5 + 3) << run.told;  // 3000 and 2000 bytes
  EXPECT_EQ(std::count(sizes.begin(), sizes.end(), 440), 1);                  // the rest of 3000
  EXPECT_EQ(std::count(sizes.begin(), sizes.end(), 464), 1);                  // the rest of 2000
  EXPECT_TRUE(std::all_of(sizes.begin(), sizes.end(), [](std::size_t size) { return size <= 512; }));
}

TEST(ServerMode, FailedTransfersAreShownAndServerModeGoesOn) {
  InProcess session;
  write_file(session.pc("S.TXT"), "served");
  write_file(session.handheld("BIG.BIN"), filler(60000, 2));
  write_file(session.handheld("A.TXT"), "a");
  const std::string disk_full = failed("Disk full or directory does not exist");
  const Served run = serve(session, {"fetch S.TXT to NODIR/S.TXT", "store BIG.BIN", "store A.TXT as NODIR\\A.TXT",
                                     "fetch S*.TXT", "store A.TXT", "quit"},
                           20000);
  EXPECT_EQ(run.qx.exit_code, 0);
  EXPECT_EQ(run.qx.output, shown({transfer("Transmitting S.TXT", disk_full), transfer("Receiving BIG.BIN", disk_full),
                                  transfer("Receiving NODIR\\A.TXT", failed("File could not be created")),
                                  transfer("Transmitting S*.TXT", failed("File could not be opened")),
                                  transfer("Receiving A.TXT", SUCCESSFUL), ""}));
  EXPECT_FALSE(file_exists(session.pc("BIG.BIN")));  // the partial file deleted
  EXPECT_EQ(read_file(session.pc("A.TXT")), "a");
}

TEST(ServerMode, ALinkFailureIsShownAndServerModeGoesOn) {
  InProcess session;
  write_file(session.handheld("A.TXT"), "a");
  // The request announced too long fails in QX; the simulator then tries the
  // same request again, and QX serves it.
  const Served run = serve(session, {"store A.TXT as B.TXT", "quit"}, -1, {"--fault", "too-long,dir=send"});
  EXPECT_EQ(run.qx.exit_code, 0);
  EXPECT_EQ(run.qx.output,
            shown({failed("Communications error") + "\r\n", transfer("Receiving B.TXT", SUCCESSFUL), ""}));
  EXPECT_EQ(read_file(session.pc("B.TXT")), "a");
}

}  // namespace
}  // namespace qxtest
