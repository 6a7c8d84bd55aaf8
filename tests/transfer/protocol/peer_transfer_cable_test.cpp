// One QX against another over a virtual cable: the second serves at the
// handheld end (QX /s), the first sends, fetches and lists. Both outputs are
// compared byte for byte.
#include <gtest/gtest.h>

#include "tests/transfer/protocol/transfer_session.h"

namespace qxtest {
namespace {

// What a server-mode QX writes: the waiting text at its start and before
// each request, what each request shows after it, and the line end when Esc
// ends server mode.
std::string server_output(const std::vector<std::string>& requests) {
  std::string output = waiting();
  for (const std::string& shown : requests) output += waiting() + shown;
  return output + waiting() + "\r\n";
}

TEST(PeerTransfer, ASendArrivesWithItsBytesDateAndTime) {
  TransferSession session;
  // A few kilobytes: block sizes and their edges are proven in one process;
  // here two QX programs prove the real cable between them.
  const std::string data = filler(5000);
  write_file(session.pc("LETTER.DOC"), data);
  set_file_time(session.pc("LETTER.DOC"), 2021, 3, 4, 5, 6, 8);
  const auto server = session.start_peer_server();

  const QxEnded send = session.run_program({"/t", "letter.doc"});
  EXPECT_EQ(send.exit_code, 0);
  EXPECT_EQ(send.output, file_line("Transmitting ", "LETTER.DOC", SUCCESSFUL) + summary(1, 1));

  const QxEnded served = end_with_escape(*server);
  EXPECT_EQ(served.exit_code, 0);
  EXPECT_EQ(served.output, server_output({cleared() + "Receiving LETTER.DOC" + SUCCESSFUL}));
  EXPECT_EQ(read_file(session.handheld("LETTER.DOC")), data);
  EXPECT_EQ(dos_time_of(session.handheld("LETTER.DOC")), "2021-03-04 05:06:08");
}

TEST(PeerTransfer, AFetchArrivesWithItsBytesDateAndTime) {
  TransferSession session;
  const std::string data = filler(3000, 7);
  write_file(session.handheld("REPORT.TXT"), data);
  set_file_time(session.handheld("REPORT.TXT"), 1999, 12, 31, 23, 59, 58);
  const auto server = session.start_peer_server();

  const QxEnded fetch = session.run_program({"/r", "report.txt"});
  EXPECT_EQ(fetch.exit_code, 0);
  EXPECT_EQ(fetch.output, waiting() + cleared() + file_line("Receiving ", "REPORT.TXT", SUCCESSFUL) + summary(1, 1));

  const QxEnded served = end_with_escape(*server);
  // The list request, then the file.
  EXPECT_EQ(served.output, server_output({"", cleared() + "Transmitting REPORT.TXT" + SUCCESSFUL}));
  EXPECT_EQ(read_file(session.pc("REPORT.TXT")), data);
  EXPECT_EQ(dos_time_of(session.pc("REPORT.TXT")), "1999-12-31 23:59:58");
}

TEST(PeerTransfer, AListingShowsTheServedNamesInTheExactFormThatQxmenuReads) {
  TransferSession session;
  write_file(session.handheld("A.TXT"), "a");
  write_file(session.handheld("B.TXT"), "bb");
  write_file(session.handheld("C.DOC"), "");
  const auto server = session.start_peer_server();

  const QxEnded listing = session.run_program({"/l", "*.txt"});
  EXPECT_EQ(listing.exit_code, 0);
  EXPECT_EQ(listing.output, waiting() + cleared() + "A.TXT\r\nB.TXT\r\n" + found(2));

  const QxEnded served = end_with_escape(*server);
  EXPECT_EQ(served.output, server_output({""}));  // a list leaves no line of its own
}

}  // namespace
}  // namespace qxtest
