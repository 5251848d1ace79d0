// Searching a list of fixed-length texts, and the ascending order of a list
// of integers. Both work on caller-owned arrays and allocate nothing.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace scanner {

// Index (1-based) of the first of the n entries whose first cmpLen characters
// equal those of text, or 0. With append 1 a missing text is added as entry
// n + 1 (cut or padded to the entry's length) while n stays within maxNum.
int FINDSTR(int append, int cmpLen, int maxNum, std::span<std::string> list, std::string_view text,
            int& n);

// order receives the 1-based indices of values in ascending order of value,
// equal values in the order of their indices.
void SORTIDX(std::span<const int> values, std::span<int> order);

}  // namespace scanner
