// Opening files on logical file numbers, the report of a failed open, and
// questions about files and units.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "textrec/unit.h"

namespace files {

// How a file opened for writing is written (see textrec::OutputKind): the
// program output and error file as logs, the data outputs whole.
struct OpenOpts {
  textrec::OutputKind output = textrec::OutputKind::none;
};

// Opens filNam on lfn; ios 0 on success, else the platform's error code.
void OPNFIL(int lfn, std::string_view filNam, std::string_view status, std::string_view form,
            std::string_view action, std::string_view further, int& ios, const OpenOpts& opts = {});

// Reports a failed open (ios modulo 256 not 0) on lfnPrt (0: the console) and ends the run.
void OPNERR(int lfnPrt, int lfn, int ios, std::string_view filNam, std::string_view srName);

// The name of the file whose failed open OPNERR reported last, as reported;
// empty when none. The console's closing line says where it was looked for.
extern std::string openFailed;

// With lfn: name, exist and opened of the unit. Without lfn, with file: the
// name is resolved (an unresolved variable ends the run), then exist, opened
// and number (-1 when not open) of that file. A name output that holds
// characters is filled as a field of its length; an empty one takes the name.
struct InquireOpts {
  std::optional<int> lfn{};
  std::optional<std::string_view> file{};
  std::string* name = nullptr;
  bool* exist = nullptr;
  bool* opened = nullptr;
  int* number = nullptr;
};
void INQUIRE(const InquireOpts& q);

void LEFTJUST(std::string& text);
void UPPERC(std::string& text);

}  // namespace files
