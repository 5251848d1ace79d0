// The values that a layout writes and the targets that it reads into.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace textrec {

// One value handed to a layout for writing: a text, an integer or a real.
struct Val {
  enum class Kind { text, integer, real };
  Kind kind;
  std::string_view s{};
  long long i = 0;
  double d = 0.0;

  Val(std::string_view v) : kind(Kind::text), s(v) {}
  Val(const std::string& v) : kind(Kind::text), s(v) {}
  Val(const char* v) : kind(Kind::text), s(v) {}
  Val(int v) : kind(Kind::integer), i(v) {}
  Val(long v) : kind(Kind::integer), i(v) {}
  Val(long long v) : kind(Kind::integer), i(v) {}
  Val(double v) : kind(Kind::real), d(v) {}
  Val(float v) : kind(Kind::real), d(v) {}
};

// One target of a read. A text target's declared length is the length of the
// string when the read starts: callers size their fields before reading.
struct Tgt {
  enum class Kind { text, integer, real };
  Kind kind;
  std::string* s = nullptr;
  int* i = nullptr;
  double* d = nullptr;

  Tgt(std::string& v) : kind(Kind::text), s(&v) {}
  Tgt(int& v) : kind(Kind::integer), i(&v) {}
  Tgt(double& v) : kind(Kind::real), d(&v) {}
};

// Outcome of a read: ok, a field that could not be converted, or the end of
// the data before every target had its value.
enum class RecStatus { ok, error, eof };

}  // namespace textrec
