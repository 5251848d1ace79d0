// Reports of exceeded tables and failed allocations.
#pragma once

#include <initializer_list>
#include <new>
#include <string_view>

namespace files {

void DIMTST(int stopOpt, int prtOpt, int callKind, std::string_view callName,
            std::string_view dimName, std::string_view descr, std::string_view addText, int actual,
            int maximum, int& irc);

// status 0: nothing; otherwise report the failed allocation and end the run.
void ALCERR(int status, std::string_view varName, std::initializer_list<long> sizes,
            std::string_view srName);

// Allocation status for ALCERR: 0 when make() could create its list, 1 when
// memory ran out.
template <class F>
int allocStatus(F&& make) {
  try {
    make();
    return 0;
  } catch (const std::bad_alloc&) {
    return 1;
  }
}

// Length without trailing blanks and NULs, at least 1.
int LENSIG1(std::string_view text);

}  // namespace files
