// Comparing what a run wrote with what it must write: line by line, with the
// lines that carry the moment or the duration of the run compared only up to
// their labels.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace e2e {

// Lines that carry the moment or the duration of a run: compared only up to
// their labels.
inline const char* const maskedPrefixes[] = {" Date           : ", ">>> CPU/Real time for pgm "};

inline std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void writeFile(const std::filesystem::path& p, const std::string& data) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << data;
}

inline std::vector<std::string> splitLines(const std::string& s) {
  std::vector<std::string> lines;
  std::size_t b = 0;
  for (;;) {
    std::size_t e = s.find('\n', b);
    if (e == std::string::npos) {
      lines.push_back(s.substr(b));  // empty when the text ends with a line end
      return lines;
    }
    lines.push_back(s.substr(b, e - b));
    b = e + 1;
  }
}

inline std::string masked(const std::string& line) {
  for (const char* p : maskedPrefixes) {
    if (line.rfind(p, 0) == 0) return p;
  }
  return line;
}

// Empty when equal; otherwise the first differing line of both texts.
inline std::string compareTexts(const std::string& expected, const std::string& actual) {
  const auto e = splitLines(expected);
  const auto a = splitLines(actual);
  const std::size_t n = std::max(e.size(), a.size());
  for (std::size_t i = 0; i < n; ++i) {
    const bool he = i < e.size();
    const bool ha = i < a.size();
    if (he && ha && masked(e[i]) == masked(a[i])) continue;
    std::ostringstream msg;
    msg << "first difference at line " << i + 1
        << "\n  expected: " << (he ? "[" + e[i] + "]" : "<no more lines>")
        << "\n  actual:   " << (ha ? "[" + a[i] + "]" : "<no more lines>");
    return msg.str();
  }
  return {};
}

}  // namespace e2e
