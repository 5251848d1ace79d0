# Sourced by the run and test commands: a step whose output is kept in a
# log, shown only when the step fails.
step() {
  local what="$1" log="$2"
  shift 2
  echo "== $what"
  if ! "$@" >"$log" 2>&1; then
    cat "$log"
    echo "$(basename "$0"): $what failed (output above, kept in $log)" >&2
    exit 1
  fi
}
