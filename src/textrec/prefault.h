// Making the pages of fresh memory in one call, ahead of the writes that
// would otherwise fault them in one by one.
#pragma once

#include <cstddef>

namespace textrec::detail {

// Makes the whole pages of the n bytes at p present and writable, their
// contents as they are. Only a hint: where the system cannot, the first
// writes make the pages as before.
void prefault(char* p, std::size_t n);

}  // namespace textrec::detail
