# Sourced by the shell tests: check EXPRESSION evaluates a shell condition and, when it is false,
# names it on standard error and ends the test with exit 1.
check() {
  if ! eval "$1"; then
    echo "FAILED: $1" >&2
    exit 1
  fi
}
