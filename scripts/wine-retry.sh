# Sourced by the Windows test scripts: runs a test again only for the one failure whose cause is
# known. Now and then (once in several hundred launches here) wine ends a program before it has run
# a line of it: no output, and an end within moments of its start. The end-to-end drivers tell it
# (tests/e2e/brellix_e2e.py: they exit with status 75 and say so), and so does
# scripts/wine-early-ends.py for ctest's cases. Every other failure fails at once. Each retry is
# printed and written as a line to $BRELLIX_WINE_RETRIES, which scripts/test-windows.sh counts at
# the end.
wine_retries_allowed=3

# retry_early_end COMMAND...: COMMAND, an end-to-end driver, run again while it fails with wine's
# early end, at most wine_retries_allowed times.
retry_early_end() {
  local attempt status
  for ((attempt = 0; ; attempt++)); do
    status=0
    "$@" || status=$?
    if [ "$status" -ne 75 ] || [ "$attempt" -ge "$wine_retries_allowed" ]; then
      return "$status"
    fi
    echo "wine retry: $(basename -- "$2") ${*: -1}: wine ended the program before it ran" |
      tee -a "$BRELLIX_WINE_RETRIES" >&2
  done
}

# ctest_retrying_early_ends ARGUMENTS...: ctest with ARGUMENTS, and then its failed cases again
# while every failure is wine's early end, at most wine_retries_allowed times.
ctest_retrying_early_ends() {
  local junit attempt early
  junit=$(mktemp)
  if ctest "$@" --output-junit "$junit"; then
    rm -f "$junit"
    return 0
  fi
  for ((attempt = 0; attempt < wine_retries_allowed; attempt++)); do
    early=$(python3 "$(dirname "${BASH_SOURCE[0]}")/wine-early-ends.py" "$junit") || {
      rm -f "$junit"
      return 1
    }
    printf 'wine retry: %s: wine ended the program before it ran\n' $early |
      tee -a "$BRELLIX_WINE_RETRIES" >&2
    if ctest "$@" --rerun-failed --output-junit "$junit"; then
      rm -f "$junit"
      return 0
    fi
  done
  rm -f "$junit"
  return 1
}
