// Every keyword that the program reads from its options file is in its table
// of known keywords (which the check of an options file and the strict run go
// by) and is described in the manual page. The keywords are found in the
// program's sources, so that a keyword added to the code without a line in
// the table or a word in the manual fails here.
//
// A keyword counts as read when it is
//  - a literal argument in a call of a routine that takes a keyword, that is
//    one declared with a parameter named keyWord or keyWords (READKEYS,
//    GTFLNA, KEYEXIST, CKOPTB, the driver's own helpers, ...);
//  - a literal in a table whose name holds "Key" (the extension and
//    directory keywords);
//  - returned as a literal by a function whose name holds "Keyword" (the
//    list keyword that "RADIO_1" selects);
//  - compared with the name of a keyword of the input file (.name);
//  - a literal prefix or suffix joined to a keyword ("DESCR_", "_TXT_COL_").

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "scanner/keywords.h"

namespace fs = std::filesystem;

namespace {

struct Token {
  enum Kind { ident, literal, punct } kind;
  std::string text;  // a literal without its quotes and escapes
};

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// C++ source as identifiers, string literals and single punctuation
// characters; comments, numbers, character literals and blanks are dropped.
std::vector<Token> tokenize(const std::string& src) {
  std::vector<Token> out;
  std::size_t i = 0;
  const std::size_t n = src.size();
  while (i < n) {
    const char c = src[i];
    if (c == '/' && i + 1 < n && src[i + 1] == '/') {
      while (i < n && src[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < n && src[i + 1] == '*') {
      const std::size_t e = src.find("*/", i + 2);
      i = e == std::string::npos ? n : e + 2;
    } else if (c == 'R' && i + 1 < n && src[i + 1] == '"') {
      const std::size_t open = src.find('(', i + 2);
      const std::string close = ")" + src.substr(i + 2, open - i - 2) + "\"";
      const std::size_t e = src.find(close, open);
      out.push_back({Token::literal, src.substr(open + 1, e - open - 1)});
      i = e + close.size();
    } else if (c == '"') {
      std::string text;
      ++i;
      while (i < n && src[i] != '"') {
        if (src[i] == '\\' && i + 1 < n) ++i;
        text += src[i++];
      }
      ++i;
      out.push_back({Token::literal, text});
    } else if (c == '\'') {
      ++i;
      while (i < n && src[i] != '\'') i += src[i] == '\\' ? 2 : 1;
      ++i;
    } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      std::size_t e = i;
      while (e < n && (std::isalnum(static_cast<unsigned char>(src[e])) || src[e] == '_')) ++e;
      out.push_back({Token::ident, src.substr(i, e - i)});
      i = e;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      while (i < n && (std::isalnum(static_cast<unsigned char>(src[i])) || src[i] == '.')) ++i;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else {
      out.push_back({Token::punct, std::string(1, c)});
      ++i;
    }
  }
  return out;
}

bool isPunct(const Token& t, char c) {
  return t.kind == Token::punct && t.text[0] == c;
}

// A keyword, or the fixed part of a family of keywords ("_EXT_COL_").
bool keywordLike(const std::string& s) {
  static const std::regex re("_?[A-Z][A-Z0-9_]*");
  return s.size() >= 3 && std::regex_match(s, re);
}

// Index of the token that closes the bracket opened at i.
std::size_t closing(const std::vector<Token>& t, std::size_t i, char open, char close) {
  int depth = 0;
  for (std::size_t k = i; k < t.size(); ++k) {
    if (isPunct(t[k], open)) ++depth;
    if (isPunct(t[k], close) && --depth == 0) return k;
  }
  return t.size();
}

std::vector<std::vector<Token>> programSources() {
  std::vector<std::vector<Token>> files;
  for (const auto& ent : fs::recursive_directory_iterator(fs::path(PTSCAN_SOURCE_DIR) / "src")) {
    const auto ext = ent.path().extension();
    if (ext == ".cpp" || ext == ".h") files.push_back(tokenize(readAll(ent.path())));
  }
  return files;
}

std::set<std::string> keywordsRead() {
  const auto files = programSources();

  // Routines that take a keyword, and the names of all routines called or
  // declared (a routine's name passed as a text is not a keyword).
  std::set<std::string> takesKeyword;
  std::set<std::string> routineNames;
  for (const auto& t : files) {
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
      if (t[i].kind != Token::ident || !isPunct(t[i + 1], '(')) continue;
      routineNames.insert(t[i].text);
      const std::size_t e = closing(t, i + 1, '(', ')');
      for (std::size_t k = i + 2; k < e && k < t.size(); ++k) {
        // A parameter: its name follows a type, so it is followed by , ) or =.
        if (t[k].kind == Token::ident && (t[k].text == "keyWord" || t[k].text == "keyWords") &&
            (t[k - 1].kind == Token::ident || isPunct(t[k - 1], '&') || isPunct(t[k - 1], '*')) &&
            k + 1 < t.size() &&
            (isPunct(t[k + 1], ',') || isPunct(t[k + 1], ')') || isPunct(t[k + 1], '='))) {
          takesKeyword.insert(t[i].text);
        }
      }
    }
  }

  std::set<std::string> keys;
  auto take = [&](const Token& tok) {
    if (tok.kind == Token::literal && keywordLike(tok.text) && !routineNames.count(tok.text)) {
      keys.insert(tok.text);
    }
  };
  for (const auto& t : files) {
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
      const Token& tok = t[i];
      if (tok.kind == Token::ident && isPunct(t[i + 1], '(')) {
        const std::size_t e = closing(t, i + 1, '(', ')');
        const bool keyCall = takesKeyword.count(tok.text) > 0;
        bool namesKey = false;
        for (std::size_t k = i + 2; k < e && k < t.size(); ++k) {
          if (t[k].kind == Token::ident && t[k].text == "name" && isPunct(t[k - 1], '.')) {
            namesKey = true;
          }
        }
        if (keyCall || namesKey) {
          for (std::size_t k = i + 2; k < e && k < t.size(); ++k) take(t[k]);
        }
        // Literals returned by a function that gives a keyword.
        if (tok.text.find("eyword") != std::string::npos && e + 1 < t.size() &&
            isPunct(t[e + 1], '{')) {
          const std::size_t be = closing(t, e + 1, '{', '}');
          for (std::size_t k = e + 1; k + 1 < be; ++k) {
            if (t[k].kind == Token::ident && t[k].text == "return") take(t[k + 1]);
          }
        }
      }
      // A table of keywords: name[...] = { ... }.
      if (tok.kind == Token::ident && tok.text.find("Key") != std::string::npos &&
          isPunct(t[i + 1], '[')) {
        std::size_t k = closing(t, i + 1, '[', ']') + 1;
        if (k + 1 < t.size() && isPunct(t[k], '=') && isPunct(t[k + 1], '{')) {
          const std::size_t be = closing(t, k + 1, '{', '}');
          for (std::size_t m = k + 2; m < be; ++m) take(t[m]);
        }
      }
      // A prefix or suffix joined to a keyword name.
      if (tok.kind == Token::literal && (tok.text.front() == '_' || tok.text.back() == '_') &&
          (isPunct(t[i + 1], '+') || (i > 0 && isPunct(t[i - 1], '+')))) {
        take(tok);
      }
    }
  }
  return keys;
}

// The manual page as text: font changes and escapes of roff removed.
std::string manualText() {
  std::string page = readAll(PTSCAN_MANPAGE);
  page = std::regex_replace(page, std::regex(R"(\\f[BIRP])"), "");
  page = std::regex_replace(page, std::regex(R"(\\\(dq)"), "\"");
  page = std::regex_replace(page, std::regex(R"(\\-)"), "-");
  return page;
}

bool mentioned(const std::string& page, const std::string& key) {
  if (key.front() == '_' || key.back() == '_') return page.find(key) != std::string::npos;
  const std::regex word("(^|[^A-Z0-9_])" + key + "([^A-Z0-9_]|$)");
  return std::regex_search(page, word);
}

TEST(ManualPage, DescribesEveryKeywordTheProgramReads) {
  std::set<std::string> keys = keywordsRead();
  for (const scanner::KnownKeyword& k : scanner::keywordTable()) keys.insert(std::string(k.name));
  const std::string page = manualText();
  ASSERT_FALSE(page.empty()) << "no manual page at " << PTSCAN_MANPAGE;
  for (const std::string& key : keys) {
    EXPECT_TRUE(mentioned(page, key)) << "the manual page does not describe the keyword " << key;
  }
}

// The table of known keywords holds every keyword the code reads: a name of
// its own, or for a prefix or suffix of a family a name that holds it.
TEST(KnownKeywords, TableHoldsEveryKeywordTheProgramReads) {
  const auto table = scanner::keywordTable();
  for (const std::string& key : keywordsRead()) {
    bool found = false;
    for (const scanner::KnownKeyword& k : table) {
      const bool part = key.front() == '_' || key.back() == '_';
      found = found || k.name == key || (part && k.name.find(key) != std::string_view::npos);
    }
    EXPECT_TRUE(found) << key << " is read by the code but missing in the keyword table";
  }
}

// The search itself: each of its ways finds what it is there for, and texts
// that are no keywords stay out. Should a change of the code hide keywords
// from it, this fails instead of the check above passing on fewer keywords.
TEST(ManualPage, KeywordSearchFindsEachKindOfKeywordRead) {
  const std::set<std::string> keys = keywordsRead();
  struct Case {
    const char* text;
    bool keyword;
  };
  const Case cases[] = {
      {"RMSMAX", true},        // a helper of the driver that takes a keyWord
      {"SYSERR", true},        // GTFLNA
      {"RMS_OPT", true},       // CKOPTB's list of keywords
      {"EXTPZO", true},        // a table of keywords
      {"DIRCZH", true},        // a table of keywords
      {"FILLST", true},        // returned by the function that picks the list keyword
      {"OUTPUT", true},        // likewise
      {"ENVIRONMENT", true},   // compared with the keyword names
      {"DELETE_FILES", true},  // likewise
      {"DESCR_", true},        // prefix
      {"_TXT_COL_", true},     // suffix
      {"CAMPAIGN", true},      // the title block
      {"STAREP", true},        // the reports
      {"STAPLT", true},       {"PTSCAN", false},   // a routine name passed as a text
      {"OPNSYS", false},      {"UNKNOWN", false},  // an open status
      {"FORMATTED", false},   {"MAXSTA", false},   // a table name in a limit message
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keys.count(c.text) > 0, c.keyword) << c.text;
  }
}

}  // namespace
