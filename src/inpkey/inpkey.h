// The keyword record of the input file and the routines that fill it and hand
// out its values.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace inpkey {

// One keyword of the input file with its values.
struct t_key {
  std::string name = std::string(32, ' ');  // 32 characters
  std::vector<std::string> value;           // 255 characters each; empty: no value list
};

// All keywords of one input file, its delete list and the run phase.
struct t_inpkey {
  std::string filNam = std::string(255, ' ');
  int nKey = 0;
  std::vector<t_key> keys;
  int nDel = 0;
  std::vector<std::string> delFil;  // 255 characters each
  bool inOpen = false;              // set by OPNFIL while it opens a file
  int status = 0;                   // 0 nothing read, 1 reading, 2 read, 3 run ending
};

// The one program-wide keyword record.
extern t_inpkey inpKey;

// Reads the whole input file into rec; a blank name takes it from the command line.
void READINPF(std::string_view inpFilNam, t_inpkey& rec);

// The values of one keyword ("" : the input file name; "*": all keyword names).
// keyValue is rebuilt; irc 0 found, 1 not found or input file not read.
void READKEYS(std::string_view keyWord, std::vector<std::string>& keyValue, int& irc);

// The same look-up, return code and message, handing out views instead of
// copies: of the values as the keyword record holds them (255 characters),
// of the trimmed names for "*", and of 255 blanks for a blank entry. Each
// compares blank-padded equal to the copy. For a caller that reads a list of
// a thousand names once; the views stay valid until the input file is read
// again.
void READKEYS(std::string_view keyWord, std::vector<std::string_view>& keyValue, int& irc);

// The next line of the unit that is neither blank nor a comment; blank at the end.
std::string NEXTLINE(int lfn, int adjust);

// All command-line arguments joined by one blank, fitted to text's length.
void ARGLINE(std::string& text);

// Occurrences of pattern in text; first gets the position of the first (1-based, 0 none).
int CNTSTR(std::string_view pattern, std::string_view text, int& first);

}  // namespace inpkey
