/*
 * Checks how the bytes of a listing become lines, how those lines become names and a last line,
 * and which names are then offered. Text enters through lines_of, whose callback feeds TextLines
 * piece by piece; all_lines drains the result directly, while listing_of_text hands it to
 * read_listing. The offered_names tests skip that path and start from plain vectors.
 */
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
  // The offset sits behind a shared pointer because a lambda that isn't mutable can't change its
  // own captures; copies of the callable also read on from the same place.
  auto position = std::make_shared<std::size_t>(0);
  return qxmenu::TextLines([text, piece, position](char* buffer, unsigned size) {
    // Zero once the text is used up, which TextLines takes as the end of the file: "A\r\nB" in
    // pieces of 3 gives 3, 1, then 0.
    const std::size_t count = std::min<std::size_t>({text.size() - *position, piece, size});
    std::memcpy(buffer, text.data() + *position, count);
    *position += count;
    return static_cast<int>(count);
  });
}

// Asks at_end before each read, so an empty file, or a Ctrl-Z right after a line end, must add no
// empty line.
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
    // A piece longer than any text here, so the same lines must come out however the reads are
    // split.
    EXPECT_EQ(all_lines(lines_of(c.text, 4096)), c.lines);
  }
}

TEST(TextLines, ReadErrorIsTheListingFileError) {
  // A negative count is an error, its code negated: -5 arrives as dos_code 5.
  qxmenu::TextLines lines([](char*, unsigned) { return -5; });
  try {
    lines.read_line();
    ADD_FAILURE() << "no error";
  } catch (const qxmenu::ListingFileError& failure) {
    EXPECT_EQ(failure.dos_code, 5);
  }
}

qxmenu::Listing listing_of_text(const std::string& text) {
  qxmenu::TextLines lines = lines_of(text);
  return qxmenu::read_listing(lines);
}

std::string names_text(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "NAME" + std::to_string(i) + "\r\n";
  return text;
}

TEST(Listing, NamesBehindTheHeaderTheLastLineApartAndAtMost200Kept) {
  struct Case {
    int names;
    std::size_t kept;
  };
  // Both sides of the limit: 201 names still count as 201, but the kept ones end at NAME200.
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{199, 199}, Case{200, 200}, Case{201, 200}, Case{251, 200}}) {
    SCOPED_TRACE(c.names);
    const std::string count_line = "\t" + std::to_string(c.names) + " files found";
    const qxmenu::Listing listing = listing_of_text(HEADER + names_text(c.names) + count_line + "\r\n");
    EXPECT_EQ(listing.name_count, static_cast<std::size_t>(c.names));
    ASSERT_EQ(listing.names.size(), c.kept);
    // front() and back() are undefined on an empty vector.
    if (c.kept > 0) {
      EXPECT_EQ(listing.names.front(), "NAME1");
      EXPECT_EQ(listing.names.back(), "NAME" + std::to_string(c.kept));
    }
    EXPECT_EQ(listing.last_line, count_line);
  }
}

TEST(Listing, LinesAreCodePage437CutAt79Characters) {
  std::string accents;
  for (int i = 0; i < 100; ++i) accents += "\xC3\xA9";  // é in UTF-8
  const qxmenu::Listing listing =
      listing_of_text(HEADER + "CAF\xC3\x89.TXT\r\n" + accents + "\r\n" + std::string(90, 'x') + "\r\n");
  // The cut counts converted characters: 100 accents are 200 bytes of UTF-8, yet 79 single bytes
  // remain.
  EXPECT_EQ(listing.names, (std::vector<std::string>{"CAF\x90.TXT", std::string(79, '\x82')}));
  EXPECT_EQ(listing.last_line, std::string(79, 'x'));
}

TEST(Listing, ShortListingsHoldNoNames) {
  const struct {
    std::string text;
    std::string last_line;
  } cases[] = {{"", ""}, {HEADER, ""}, {HEADER + test_support::found(0), "\t   0 files found"},
               {HEADER + "Path not found", "Path not found"}, {"\r\r", ""}};
  for (const auto& c : cases) {
    const qxmenu::Listing listing = listing_of_text(c.text);
    EXPECT_TRUE(listing.names.empty());
    EXPECT_EQ(listing.name_count, 0u);
    EXPECT_EQ(listing.last_line, c.last_line);
  }
}

TEST(OfferedNames, SortedByteByByte) {
  const std::vector<std::string> names =
      qxmenu::offered_names({"alpha.txt", "ZETA.TXT", "ABC", "AB", "\x82T\x82.TXT", "B"}, "");
  // Bytes compare as unsigned, so \x82 follows the lowercase letters even where char is signed.
  EXPECT_EQ(names, (std::vector<std::string>{"AB", "ABC", "B", "ZETA.TXT", "alpha.txt", "\x82T\x82.TXT"}));
}

TEST(OfferedNames, NamesThatCannotReachQxAsOneArgumentAreNotOffered) {
  const std::vector<std::string> names = qxmenu::offered_names(
      {"GOOD.TXT", "TWO WORDS", "TAB\tNAME", "A/T", "BELL\a", "", std::string(78, 'L'), std::string(79, 'M'),
       "\\DIR\\OK.TXT"},
      "");
  // 78 bytes is the longest name offered.
  EXPECT_EQ(names, (std::vector<std::string>{"GOOD.TXT", std::string(78, 'L'), "\\DIR\\OK.TXT"}));
}

TEST(OfferedNames, TheDirectoryCountsTowardsWhatQxIsGiven) {
  const std::string directory = "SUB\\";
  const std::vector<std::string> names =
      qxmenu::offered_names({std::string(74, 'L'), std::string(75, 'M'), "INNER.DOC"}, directory);
  // 4 bytes of directory plus 74 make 78 and fit; 75 make 79 and don't. The names come back
  // without the directory.
  EXPECT_EQ(names, (std::vector<std::string>{"INNER.DOC", std::string(74, 'L')}));
}

}  // namespace
