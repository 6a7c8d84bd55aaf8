#include "menu/listing_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/expected_output.h"

namespace {

// A source that hands out the text in pieces of at most piece bytes, so that
// line ends fall across reads.
qxmenu::TextLines lines_of(const std::string& text, unsigned piece = 3) {
  auto position = std::make_shared<std::size_t>(0);
  return qxmenu::TextLines([text, piece, position](char* buffer, unsigned size) {
    const std::size_t count = std::min<std::size_t>({text.size() - *position, piece, size});
    std::memcpy(buffer, text.data() + *position, count);
    *position += count;
    return static_cast<int>(count);
  });
}

std::vector<std::string> all_lines(qxmenu::TextLines lines) {
  std::vector<std::string> read;
  while (!lines.at_end()) read.push_back(lines.read_line());
  return read;
}

// What QX /L writes before the names.
const std::string HEADER = test_support::waiting() + test_support::cleared();

TEST(TextLines, LinesEndAtCarriageReturnsAndTheFileAtCtrlZOrItsEnd) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"CR LF is one line end", "A\r\nB\r\n", {"A", "B"}},
      {"a lone CR ends a line too", "A\rB\r\r\nC", {"A", "B", "", "C"}},
      {"a lone LF is part of the line", "A\nB\r\n", {"A\nB"}},
      {"the last line needs no line end", "A\r\nB", {"A", "B"}},
      {"Ctrl-Z ends the file", "A\r\nB\x1A" "C\r\n", {"A", "B"}},
      {"Ctrl-Z right after a line end", "A\r\n\x1A" "B", {"A"}},
      {"an empty file", "", {}},
      {"316 bytes of a longer line are kept", std::string(400, 'x') + "\r\nY", {std::string(316, 'x'), "Y"}},
      {"QX's header", HEADER, {"", std::string(39, ' '), "Waiting for connection ...", std::string(39, ' ')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(all_lines(lines_of(c.text)), c.lines);
    EXPECT_EQ(all_lines(lines_of(c.text, 4096)), c.lines);
  }
}

TEST(TextLines, ReadErrorIsTheListingFileError) {
  qxmenu::TextLines lines([](char*, unsigned) { return -5; });
  try {
    lines.read_line();
    ADD_FAILURE() << "no error";
  } catch (const qxmenu::ListingFileError& failure) {
    EXPECT_EQ(failure.dos_code, 5);
  }
}

TEST(ListingLines, SkipsFourLinesShowsEveryOtherAndStopsAt200) {
  std::string text = HEADER;
  for (int i = 1; i <= 250; ++i) text += "NAME" + std::to_string(i) + "\r\n";
  text += test_support::found(250);
  qxmenu::TextLines lines = lines_of(text, 4096);
  std::vector<std::string> shown;
  const std::vector<std::string> read =
      qxmenu::read_listing_lines(lines, [&shown](const std::string& line) { shown.push_back(line); });
  ASSERT_EQ(read.size(), 200u);
  EXPECT_EQ(read.front(), "NAME1");
  EXPECT_EQ(read.back(), "NAME200");
  EXPECT_EQ(shown, read);
}

TEST(ListingLines, LinesAreCodePage437CutAt79Characters) {
  std::string accents;
  for (int i = 0; i < 100; ++i) accents += "\xC3\xA9";  // é in UTF-8
  qxmenu::TextLines lines = lines_of(HEADER + "CAF\xC3\x89.TXT\r\n" + accents + "\r\n" + std::string(90, 'x') + "\r\n");
  const std::vector<std::string> read = qxmenu::read_listing_lines(lines, [](const std::string&) {});
  EXPECT_EQ(read, (std::vector<std::string>{"CAF\x90.TXT", std::string(79, '\x82'), std::string(79, 'x')}));
}

TEST(ListingLines, ShortListingsHoldNoNames) {
  for (const std::string& text : {std::string(), HEADER, HEADER + test_support::found(0), std::string("\r\r")}) {
    qxmenu::TextLines lines = lines_of(text);
    EXPECT_TRUE(qxmenu::offered_names(qxmenu::read_listing_lines(lines, [](const std::string&) {})).empty());
  }
}

TEST(OfferedNames, CountLineDroppedNamesSortedByteByByte) {
  const std::vector<std::string> names =
      qxmenu::offered_names({"alpha.txt", "ZETA.TXT", "ABC", "AB", "\x82T\x82.TXT", "B", "\t   6 files found"});
  EXPECT_EQ(names, (std::vector<std::string>{"AB", "ABC", "B", "ZETA.TXT", "alpha.txt", "\x82T\x82.TXT"}));
}

TEST(OfferedNames, NamesThatCannotReachQxAsOneArgumentAreNotOffered) {
  const std::vector<std::string> names = qxmenu::offered_names(
      {"GOOD.TXT", "TWO WORDS", "TAB\tNAME", "A/T", "BELL\a", "", std::string(78, 'L'), std::string(79, 'M'),
       "\\DIR\\OK.TXT", "count line"});
  EXPECT_EQ(names, (std::vector<std::string>{"GOOD.TXT", std::string(78, 'L'), "\\DIR\\OK.TXT"}));
}

}  // namespace
