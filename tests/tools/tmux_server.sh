# Sourced by the tests that read a terminal's screen back from tmux panes: `tmx` runs tmux on a
# server of the test's own, on a socket of its own (a short path: sockets have a length limit),
# which goes when the script ends. Without tmux the script exits 77, a skip to ctest.
#   source tmux_server.sh NAME    (NAME: the test's, for the line of the skip)
if ! command -v tmux >/dev/null; then
  echo "$1: tmux is not installed (scripts/setup installs it); skipped"
  exit 77
fi
sockets=$(mktemp -d /tmp/vsn-tmux.XXXXXX)
tmx() { tmux -S "$sockets/socket" -f /dev/null "$@"; }
trap 'tmx kill-server 2>/dev/null || true; rm -rf "$sockets"' EXIT
