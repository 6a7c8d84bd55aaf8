// The wire records as bytes, and the reading of a name list strictly within
// the bytes that arrived.
#include "transfer/protocol/messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "transfer/protocol/fetch.h"

namespace qx {
namespace {

// A plain literal turns into a string_view that ends at its first NUL. Expected bytes that contain
// zeros therefore come in as a std::string with an explicit length, as in the tests below.
std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Messages, StoreRequestCarriesEveryFieldLittleEndianAtItsOffset) {
  const StoreRequest request = make_store_request(0x1234, {0x5678, 0x9ABC, 0x01020304}, "B:\\A.TXT");
  std::vector<std::uint8_t> expected(90, 0);
  // The code byte is at 0, the block size at 1, the time at 3, the date at 5 and the size at 7,
  // each with its low byte first: 0x1234 goes out as 34 12.
  const std::vector<std::uint8_t> head = {0x03, 0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A, 0x04, 0x03, 0x02, 0x01};
  std::copy(head.begin(), head.end(), expected.begin());
  const std::string name = "B:\\A.TXT";
  // The name starts at 11 and its field runs to the end of the 90 bytes, 79 in all. What the 8
  // characters leave over must be zero, since expected was filled with zeros.
  std::copy(name.begin(), name.end(), expected.begin() + 11);
  EXPECT_EQ(std::vector<std::uint8_t>(request.bytes.begin(), request.bytes.end()), expected);

  // The reader takes the start of the message, not of the facts. Requests to store and file
  // replies hold the facts at the same offsets, so one reader serves both.
  const FileFacts facts = read_file_facts(request.bytes.data());
  EXPECT_EQ(facts.time, 0x5678);
  EXPECT_EQ(facts.date, 0x9ABC);
  EXPECT_EQ(facts.size, 0x01020304u);
}

TEST(Messages, RequestsRepliesAndShortMessagesHaveTheirSizesAndCodes) {
  const FetchRequest fetch = make_fetch_request(512, "X.TXT");
  const ListRequest list = make_list_request(28672, "*.*");
  const FileReply reply = make_file_reply(ST_EXISTS, 1024, {1, 2, 700});
  const ShortMessage answer = make_short_message(ANS_PROCEED, 0xBEEF);
  EXPECT_EQ(fetch.bytes.size(), 82u);
  EXPECT_EQ(list.bytes.size(), 82u);
  EXPECT_EQ(reply.bytes.size(), 11u);
  EXPECT_EQ(answer.bytes.size(), 3u);
  // Nine bytes are the code, the two of the block size and X.TXT with its NUL; 512 is 0x0200 and
  // goes out as 00 02.
  EXPECT_EQ(std::vector<std::uint8_t>(fetch.bytes.begin(), fetch.bytes.begin() + 9),
            bytes_of(std::string("\x02\x00\x02X.TXT\0", 9)));
  EXPECT_EQ(std::vector<std::uint8_t>(list.bytes.begin(), list.bytes.begin() + 7),
            bytes_of(std::string("\x06\x00\x70*.*\0", 7)));
  // The size 700 is 0x02BC, sent in four bytes as BC 02 00 00.
  EXPECT_EQ(std::vector<std::uint8_t>(reply.bytes.begin(), reply.bytes.end()),
            bytes_of(std::string("\x20\x00\x04\x01\x00\x02\x00\xBC\x02\x00\x00", 11)));
  EXPECT_EQ(std::vector<std::uint8_t>(answer.bytes.begin(), answer.bytes.end()), bytes_of("\x05\xEF\xBE"));
  EXPECT_EQ(read_file_facts(reply.bytes.data()).size, 700u);
}

TEST(Messages, ANameOf78CharactersFillsTheFieldWithItsNul) {
  // The longest name that fits: the request has 82 bytes, 3 of them before the name, so 78
  // characters take bytes 3 to 80 and the NUL takes 81.
  const std::string name(78, 'N');
  const FetchRequest request = make_fetch_request(1, name);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&request.bytes[3]), 78), name);
  EXPECT_EQ(request.bytes[81], 0);
}

TEST(Messages, ANameFieldIsReadOnlyUpToItsNulWithinWhatArrivedAndTheField) {
  struct Case {
    std::string field;
    std::size_t available;
    bool ok;
    std::string name;
  };
  // One character more than a field of 79 bytes can hold with its NUL. In the last case the NUL is
  // the 80th byte: it did arrive, but it lies behind the field and must not count.
  const std::string long_name(79, 'L');
  const std::vector<Case> cases = {
      {std::string("A.TXT\0", 6), 6, true, "A.TXT"},
      {std::string("A.TXT\0", 6), 5, false, ""},       // the NUL did not arrive
      {std::string("\0", 1), 1, true, ""},             // an empty name is a name
      {std::string(78, 'M') + '\0', 79, true, std::string(78, 'M')},
      {long_name + '\0', 80, false, ""},               // no NUL within the field
  };
  for (const Case& c : cases) {
    std::string_view name;
    const auto* field = reinterpret_cast<const std::uint8_t*>(c.field.data());
    EXPECT_EQ(read_name_field(field, c.available, name), c.ok) << c.field;
    if (c.ok) {
      EXPECT_EQ(name, c.name);
    }
  }
}

// Reads a list from a copy of exactly the bytes that arrived, so that a read
// past them is caught; the bytes behind them in the original hold NULs that
// would complete names if the reader looked there.
std::vector<std::string> names_read(std::string_view block, std::size_t received, NameList& list) {
  std::vector<std::uint8_t> arrived(block.begin(), block.begin() + static_cast<long>(received));
  list = read_name_list(arrived.data(), arrived.size());
  std::vector<std::string> names;
  // From this value up the count word is an error code and not a number of names, so there is
  // nothing to walk through.
  if (list.count >= LIST_ERROR_REPORT) return names;
  const char* name = list.names;
  // The count has already been cut to the names that arrived whole, which keeps this walk inside
  // the copy. The names are copied out while arrived still exists.
  for (std::uint16_t n = 0; n < list.count; ++n, name = next_listed_name(name)) names.emplace_back(name);
  EXPECT_LE(list.length, received);
  return names;
}

TEST(Messages, ANameListIsReadWithinTheBytesThatArrived) {
  struct Case {
    const char* what;
    std::string block;
    std::size_t received;
    std::uint16_t count;
    std::size_t length;
    std::vector<std::string> names;
  };
  // The length covers the count word and the whole names with their NULs. In the third case 6 of 7
  // bytes arrive: A with its NUL ends at 4, BC lacks its NUL, so the count drops from 2 to 1 and
  // the length is 4. The literals are split before A because it would otherwise be read as another
  // digit of the hex escape.
  const std::vector<Case> cases = {
      {"two names", std::string("\x02\x00" "A.TXT\0B.TXT\0", 14), 14, 2, 14, {"A.TXT", "B.TXT"}},
      {"a count promising more", std::string("\x05\x00" "A\0B\0", 6), 6, 2, 6, {"A", "B"}},
      {"the block ends inside a name", std::string("\x02\x00" "A\0BC\0", 7), 6, 1, 4, {"A"}},
      {"names behind the count", std::string("\x01\x00" "A\0B\0", 6), 6, 1, 4, {"A"}},
      {"empty names", std::string("\x02\x00\0\0", 4), 4, 2, 4, {"", ""}},
      {"no names", std::string("\x00\x00", 2), 2, 0, 2, {}},
      {"half a count word", std::string("\x01\x00", 2), 1, 0, 0, {}},
      {"an error report", std::string("\xFD\xFF" "A\0", 4), 4, 0xFFFD, 2, {}},
      {"the least error report", std::string("\x00\x80", 2), 2, 0x8000, 2, {}},
      {"the largest count", std::string("\xFF\x7F" "A\0", 4), 4, 1, 4, {"A"}},
  };
  for (const Case& c : cases) {
    NameList list;
    EXPECT_EQ(names_read(c.block, c.received, list), c.names) << c.what;
    EXPECT_EQ(list.count, c.count) << c.what;
    EXPECT_EQ(list.length, c.length) << c.what;
  }
}

TEST(Messages, ABuiltNameListStopsAtTheLastNameThatFits) {
  std::vector<std::uint8_t> block(16, 0xEE);
  // The list begins with its count word of 2 bytes, so A.TXT with its NUL brings the length to 8.
  // A refused name must leave the length alone, or BCD.DOC would no longer fit. Even the empty
  // name needs a byte for its NUL, which a full block lacks.
  std::size_t length = start_name_list(block.data());
  EXPECT_TRUE(add_listed_name(block.data(), length, 16, "A.TXT"));      // 8 bytes
  EXPECT_FALSE(add_listed_name(block.data(), length, 16, "LONGER.TXT"));  // 8 + 11 > 16
  EXPECT_TRUE(add_listed_name(block.data(), length, 16, "BCD.DOC"));    // exactly 16
  EXPECT_FALSE(add_listed_name(block.data(), length, 16, ""));
  EXPECT_EQ(length, 16u);
  NameList list;
  EXPECT_EQ(names_read(std::string_view(reinterpret_cast<const char*>(block.data()), 16), 16, list),
            (std::vector<std::string>{"A.TXT", "BCD.DOC"}));
}

TEST(Messages, OnlySafeListedNamesBecomePcNames) {
  // Bytes above 0x7F pass, as DOS names may hold accented letters. Separators, the drive colon,
  // blanks and control characters do not, nor do the two names that mean folders; three dots are
  // an ordinary name here.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"A.TXT", true},  {"READ.ME", true}, {"\x82T\x82.TXT", true}, {"...", true},
      {"", false},      {".", false},      {"..", false},           {"A\\B", false},
      {"A/B", false},   {"C:X", false},    {"A B", false},          {"A\tB", false},
      {"A\x1b[2J", false}, {"A\x7f", false},
  };
  for (const auto& [name, safe] : cases) EXPECT_EQ(listed_name_is_safe(name.c_str()), safe) << name;
}

}  // namespace
}  // namespace qx
