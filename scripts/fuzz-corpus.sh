#!/usr/bin/env bash
# Seeds the fuzz corpora under DIR (default build-fuzz/corpus) from examples/
# and the inputs of the end-to-end cases: options files, PTSOLV outputs,
# clock files, and their single lines for the record reader. Files already
# in DIR (what earlier runs learned) are kept.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build-fuzz/corpus}"
mkdir -p "$dir/options" "$dir/ptsolv" "$dir/quickscan" "$dir/clock" "$dir/textrec" "$dir/values"

seed() {  # seed TARGET FILE: a copy named by its content
  local sum
  sum=$(sha1sum "$2" | cut -c1-16)
  cp "$2" "$1/$sum"
}

mapfile -t inputs < <(find examples tests/e2e/cases -path '*/expected' -prune -o -type f -print | grep -v '/args$' | sort)
for f in "${inputs[@]}"; do
  case "${f^^}" in
    *.INP) seed "$dir/options" "$f" ;;
    *.OUT) seed "$dir/ptsolv" "$f" && seed "$dir/quickscan" "$f" ;;
    *.CLK) seed "$dir/clock" "$f" ;;
  esac
done

# The record reader target takes a layout selector byte and one record.
python3 - "$dir/textrec" examples/*.OUT examples/*.CLK examples/*.INP <<'PY'
import hashlib, os, sys
out = sys.argv[1]
lines = set()
for f in sys.argv[2:]:
    with open(f, 'rb') as h:
        lines.update(h.read().split(b'\n'))
for line in lines:
    for sel in range(10):
        data = bytes([sel]) + line + b'\n'
        name = hashlib.sha1(data).hexdigest()[:16]
        with open(os.path.join(out, name), 'wb') as h:
            h.write(data)
PY
