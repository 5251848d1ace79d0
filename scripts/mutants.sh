#!/usr/bin/env bash
# Puts one-line slips into a scratch copy of the tree, one at a time, builds
# it, runs the test suite and says which slips the suite did not catch. The
# working tree is never touched. It sets no target and fails nothing: a slip
# that goes through is a question for the reader (a test to add, or a slip
# that changes nothing a run can show), not a failure.
#
#   bash scripts/mutants.sh [LIST]      LIST defaults to scripts/mutants.txt
#
# The list holds blocks of three lines, blank lines and "#" comments between:
#   @ path/of/the/file
#   - text that stands on exactly one line of the file
#   + the text that replaces it there
# An empty "+" line drops the text. The comment right before a block names it.
#
# Environment: SCRATCH (the scratch folder, default a fresh temporary one,
# removed at the end unless KEEP=1), JOBS (default 2), CTEST_ARGS (extra
# arguments of ctest, e.g. "-R Reader" to run part of the suite).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
list="${1:-$root/scripts/mutants.txt}"
jobs="${JOBS:-2}"
[[ -f "$list" ]] || { echo "mutants: no list $list" >&2; exit 2; }
list="$(cd "$(dirname "$list")" && pwd)/$(basename "$list")"

made_scratch=0
if [[ -z "${SCRATCH:-}" ]]; then
  SCRATCH="$(mktemp -d "${TMPDIR:-/tmp}/ptscan-mutants.XXXXXX")"
  made_scratch=1
fi
tree="$SCRATCH/tree"
build="$SCRATCH/build"
log="$SCRATCH/log"
mkdir -p "$tree" "$build" "$log"
cleanup() {
  if [[ $made_scratch == 1 && "${KEEP:-0}" != 1 ]]; then rm -rf "$SCRATCH"; fi
}
trap cleanup EXIT

# The tree as it stands, uncommitted changes included, without build folders.
echo "== copy of $root in $tree"
(cd "$root" && git ls-files -z -co --exclude-standard |
  while IFS= read -r -d '' f; do [[ -f "$f" ]] && printf '%s\0' "$f"; done |
  tar --null -T - -cf -) | tar -C "$tree" -xf -

build_and_test() {  # $1: name of the logs; 0 when every test passes
  cmake --build "$build" -j"$jobs" >"$log/$1.build" 2>&1 || return 2
  # shellcheck disable=SC2086
  ctest --test-dir "$build" -j"$jobs" --timeout 600 ${CTEST_ARGS:-} >"$log/$1.test" 2>&1 || return 1
  return 0
}

# Parses the list into records: label, file, old text, new text.
perl -ne '
  chomp; s/\r$//;
  if (/^#\s?(.*)$/) { $label = $1; next }
  if (/^@\s+(.*\S)\s*$/) { $file = $1; next }
  if (/^- (.*)$/ || /^-$/) { $old = defined $1 ? $1 : ""; next }
  if (/^\+ (.*)$/ || /^\+$/) {
    $new = defined $1 ? $1 : "";
    die "mutants: a block without its file or its - line near: $_\n" unless defined $file && defined $old;
    $label = "$file: $old" unless defined $label && length $label;
    print join("\x1f", $label, $file, $old, $new), "\n";
    undef $old; undef $label; next
  }
  next if /^\s*$/;
  die "mutants: line not understood: $_\n";
' "$list" >"$SCRATCH/slips" || exit 2
mapfile -t blocks <"$SCRATCH/slips"

echo "== baseline build and suite"
cmake -S "$tree" -B "$build" -DCMAKE_BUILD_TYPE=Release >"$log/configure" 2>&1 ||
  { cat "$log/configure"; exit 2; }
if ! build_and_test baseline; then
  echo "mutants: the unchanged tree does not build or pass; logs in $log" >&2
  tail -n 30 "$log/baseline.build" "$log/baseline.test" 2>/dev/null >&2 || true
  KEEP=1
  exit 2
fi

caught=() missed=() broken=() unusable=()
n=0
for b in "${blocks[@]}"; do
  IFS=$'\x1f' read -r label file old new <<<"$b"
  n=$((n + 1))
  target="$tree/$file"
  if [[ ! -f "$target" ]]; then
    unusable+=("$label (no file $file)")
    continue
  fi
  cp -p "$target" "$SCRATCH/original"
  # The slip: the text must stand on exactly one line.
  if ! OLD="$old" NEW="$new" perl -i -ne '
      BEGIN { $hits = 0 }
      my $i = index($_, $ENV{OLD});
      if ($i >= 0) { $hits++; substr($_, $i, length $ENV{OLD}) = $ENV{NEW} }
      print;
      END { exit($hits == 1 ? 0 : 3) }' "$target"; then
    cp -p "$SCRATCH/original" "$target"
    unusable+=("$label (its text is not on exactly one line of $file)")
    continue
  fi
  # Make sure the build sees the change even within the same second.
  touch "$target"
  printf '%3d %s ... ' "$n" "$label"
  rc=0
  build_and_test "slip$n" || rc=$?
  case $rc in
    0) echo "NOT CAUGHT"; missed+=("$label") ;;
    1)
      failed=$(grep -oE '[0-9]+ tests failed' "$log/slip$n.test" | grep -oE '^[0-9]+' || true)
      first=$(awk '/The following tests FAILED/ { f = 1; next }
                   f && / - / { sub(/^[ \t]*[0-9]+ - /, ""); sub(/ \(.*\)$/, ""); sub(/  # GetParam.*$/, ""); print; exit }' \
        "$log/slip$n.test")
      echo "caught by ${failed:-some} test(s)${first:+, first $first}"
      caught+=("$label")
      ;;
    *) echo "did not build"; broken+=("$label") ;;
  esac
  cp -p "$SCRATCH/original" "$target"
  touch "$target"
done

echo
echo "== ${#blocks[@]} slips: ${#caught[@]} caught, ${#missed[@]} not caught," \
  "${#broken[@]} did not build, ${#unusable[@]} not applied"
for m in "${missed[@]}"; do echo "not caught: $m"; done
for m in "${broken[@]}"; do echo "did not build: $m"; done
for m in "${unusable[@]}"; do echo "not applied: $m"; done
if [[ $made_scratch == 1 && "${KEEP:-0}" == 1 ]]; then echo "logs in $log"; fi
exit 0
