#include "runprot/strict.h"

#include "inpkey/inpkey.h"
#include "runprot/exitrc.h"
#include "runprot/lfns.h"
#include "textrec/fixtext.h"
#include "textrec/layout.h"

namespace runprot {

bool strictRun() {
  const auto& rec = inpkey::inpKey;
  if (rec.status != 2) return false;
  // Looked up in the record itself, not kept: a run that reads another
  // options file is strict by that file alone. The first STRICT counts, as
  // for every keyword.
  for (const inpkey::t_key& k : rec.keys) {
    if (!textrec::eqPadded(k.name, "STRICT")) continue;
    return !k.value.empty() && textrec::eqPadded(textrec::trimmed(k.value[0]), "1");
  }
  return false;
}

void STRICTCK() {
  if (!strictRun()) return;
  textrec::putRec(errLfn, "(/,A,/,16X,A,/)", " *** SR STRICTCK: THE MESSAGE ABOVE ENDS THE RUN",
                  "The options file asks for a strict run (STRICT 1).");
  EXITRC(2);
}

}  // namespace runprot
