#include "files/opnfil.h"
#include "textrec/fixtext.h"

namespace files {

void LEFTJUST(std::string& text) {
  textrec::leftAdjust(text);
}

void UPPERC(std::string& text) {
  // Only a to z: bytes of 128 and above belong to other encodings and stay.
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
}

}  // namespace files
