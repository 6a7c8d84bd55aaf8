/*
 * Turns one line of a request script into a Request, and names a Request for the output.
 * parse_request splits the line into words and hands them to a RequestParser, which first takes
 * out the bs= options and then lets the verb choose the method that checks the word count and
 * fills the fields. A line that breaks the rules throws Failure, and the Request may be partly
 * filled by then, so use it only after a normal return.
 */
#include "sim/script.h"

#include <charconv>
#include <cstdio>
#include <vector>

#include "sim/failure.h"
#include "sim/messages.h"

namespace sim {
namespace {

// Words split at blanks; "..." keeps blanks inside a word.
bool split_words(std::string_view line, std::vector<std::string>& words) {
  // A quote counts only where a word begins: ab"c d" gives the two words ab"c and d". There is no
  // escape for a quote, and "" gives an empty word.
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
      continue;
    }
    std::string word;
    if (line[i] == '"') {
      const auto close = line.find('"', i + 1);
      if (close == std::string_view::npos) return false;
      word = line.substr(i + 1, close - i - 1);
      i = close + 1;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
        word += line[i++];
      }
    }
    words.push_back(word);
  }
  return true;
}

// Decimal, or hexadecimal after 0x; 010 is ten. The whole text must be digits: from_chars stops at
// the first other character, so 12a fails the end test, and a number too large for unsigned fails
// with an error code.
bool parse_code(std::string_view text, unsigned& value) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return error == std::errc{} && end == text.data() + text.size() && !text.empty();
}

// The last part of a DOS name: what follows its last "\" or ":".
std::string last_part(const std::string& name) {
  const auto cut = name.find_last_of("\\:");
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

std::string last_path_part(const std::string& path) {
  const auto cut = path.rfind('/');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

class RequestParser {
 public:
  RequestParser(std::vector<std::string> words, Request& request)
      : words_(std::move(words)), request_(request) {}

  void run() {
    // bs=N may stand anywhere after the verb.
    for (auto word = words_.begin() + 1; word != words_.end();) {
      if (word->substr(0, 3) != "bs=") {
        ++word;
        continue;
      }
      unsigned value = 0;
      if (!parse_code(word->substr(3), value) || value > 0xFFFF) throw Failure("bs= takes 0 to 65535");
      request_.block_size = static_cast<std::uint16_t>(value);
      // erase returns the word that moved up into this place, so the loop must not step on here.
      // With several bs= the last one wins.
      word = words_.erase(word);
    }
    const std::string& verb = words_[0];
    if (verb == "fetch") return fetch();
    if (verb == "store") return store();
    if (verb == "list") return list();
    if (verb == "code") return code();
    if (verb == "quit") {
      request_.kind = Request::Kind::quit;
      if (words_.size() != 1) throw Failure("quit takes nothing more");
      return;
    }
    throw Failure("unknown request " + verb + " (fetch, store, list, code, quit)");
  }

 private:
  void check_name() const {
    if (request_.name.empty()) throw Failure("the PC's name is empty");
    if (request_.name.size() > NAME_MAX_LENGTH) throw Failure("the PC's name is longer than 78 characters");
  }

  void fetch() {
    request_.kind = Request::Kind::fetch;
    if (words_.size() == 2) {
      request_.name = words_[1];
      request_.file = last_part(words_[1]);
      // C:\DOS\A.TXT is fetched into A.TXT. A name that ends in "\" or ":" leaves no file name,
      // and a "/" would lead into another folder, so both need an explicit file.
      if (request_.file.empty() || request_.file.find('/') != std::string::npos) {
        throw Failure("give the file to fetch into with \"to FILE\"");
      }
    } else if (words_.size() == 4 && words_[2] == "to") {
      request_.name = words_[1];
      request_.file = words_[3];
    } else {
      throw Failure("fetch NAME [to FILE]");
    }
    return check_name();
  }

  void store() {
    request_.kind = Request::Kind::store;
    // Counts the words accounted for; any left over are an error. For "store a/b.txt as B.TXT no"
    // it goes from 2 to 4 with the name and to 5 with the answer, which is the number of words.
    std::size_t used = 2;
    if (words_.size() < 2) throw Failure("store FILE [as NAME] [yes|no]");
    request_.file = words_[1];
    request_.name = last_path_part(words_[1]);
    if (words_.size() >= 4 && words_[2] == "as") {
      request_.name = words_[3];
      used = 4;
    }
    if (words_.size() == used + 1 && (words_[used] == "yes" || words_[used] == "no")) {
      request_.overwrite = words_[used] == "yes";
      ++used;
    }
    if (words_.size() != used) throw Failure("store FILE [as NAME] [yes|no]");
    return check_name();
  }

  void list() {
    request_.kind = Request::Kind::list;
    if (words_.size() != 2) throw Failure("list PATTERN");
    request_.name = words_[1];
    return check_name();
  }

  void code() {
    request_.kind = Request::Kind::code;
    unsigned value = 0;
    if (words_.size() != 2 || !parse_code(words_[1], value) || value > 0xFF) {
      throw Failure("code N, N from 0 to 255");
    }
    request_.code = static_cast<std::uint8_t>(value);
    if (value == REQ_FETCH || value == REQ_STORE || value == REQ_QUIT || value == REQ_LIST) {
      throw Failure("code " + words_[1] + " is a request QX serves: use fetch, store, list or quit");
    }
  }

  std::vector<std::string> words_;
  Request& request_;
};

}  // namespace

void parse_request(std::string_view line, Request& request, bool& skip) {
  // Cleared first so that nothing set by an earlier line, such as its bs=, carries over.
  request = Request{};
  std::vector<std::string> words;
  if (!split_words(line, words)) throw Failure("a quote is not closed");
  // A blank line has no words[0], so that test comes first.
  skip = words.empty() || words[0][0] == '#';
  if (skip) return;
  RequestParser(std::move(words), request).run();
}

std::string request_label(const Request& request) {
  switch (request.kind) {
    case Request::Kind::fetch: return "fetch " + request.name;
    case Request::Kind::store: return "store " + request.file + " as " + request.name;
    case Request::Kind::list: return "list " + request.name;
    case Request::Kind::code: {
      char text[16];
      std::snprintf(text, sizeof text, "code 0x%02X", request.code);
      return text;
    }
    case Request::Kind::quit: break;
  }
  return "quit";
}

}  // namespace sim
