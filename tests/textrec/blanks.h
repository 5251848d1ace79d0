// A text of n blanks, as the expected values of the text record tests spell
// it; one definition for the files of this folder, which build as one unit.
#pragma once

#include <cstddef>
#include <string>

namespace textrec {
namespace {

[[maybe_unused]] std::string blanks(std::size_t n) {
  return std::string(n, ' ');
}

}  // namespace
}  // namespace textrec
