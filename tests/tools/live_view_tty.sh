#!/usr/bin/env bash
# The demo's live view as a terminal shows it: the demo runs in tmux panes (pseudo-terminals of
# a known size) and the screen is read back after a few redraws. One pane runs for a while and
# ends; in the other the console is typed into, a few keys at a time and several lines at once,
# and Ctrl-C ends the run. Exits 77 (a skip to ctest) where tmux is not installed.
#   live_view_tty.sh DEMO WORK_DIR
set -euo pipefail

if (($# != 2)); then
  echo "usage: live_view_tty.sh DEMO WORK_DIR" >&2
  exit 2
fi
demo=$1
work=$2

source "$(dirname "$0")/tmux_server.sh" live_view_tty
rm -rf "$work"
mkdir -p "$work"

# The pane's screen, without the empty lines below what is written.
screen() { tmx capture-pane -p -t "$1" | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'; }
fail() {
  echo "live_view_tty: $2; the screen of $1:" >&2
  screen "$1" >&2
  exit 1
}
# Waits, up to 30 s, for a line of pane $1 to match the extended regular expression $2.
await() {
  for _ in $(seq 300); do
    screen "$1" | grep -qE -- "$2" && return 0
    sleep 0.1
  done
  fail "$1" "no line matches '$2'"
}
# How many lines of pane $1 match $2.
count() { screen "$1" | grep -cE -- "$2" || true; }
# The block's three lines, exactly as StatusLines lays them out.
values='^x [+-][0-9]\.[0-9]{3} g  y [+-][0-9]\.[0-9]{3} g  z [+-][0-9]\.[0-9]{3} g  \|g\| [0-9]\.[0-9]{3}$'
timing='^rate +[0-9]+\.[0-9]/s  interval +[0-9]+\.[0-9] ms  asked +[0-9]+ ms  samples +[0-9]+$'
# The block and what stands below it (the prompt, or nothing) are the last lines of pane $1.
block_at_foot() {
  local -a lines
  mapfile -t lines < <(screen "$1")
  local n=${#lines[@]} below=$2
  [[ ${lines[n - 3 - below]} =~ $values && ${lines[n - 2 - below]} =~ $timing &&
    ${lines[n - 1 - below]} =~ ^orientation\ [0-3]\ \( ]] || fail "$1" "the block is not at the foot"
  (($(count "$1" "$values") == 1)) || fail "$1" "not one block"
}
samples() { screen "$1" | sed -nE 's/^rate .* samples +([0-9]+)$/\1/p'; }
# Waits, up to 30 s, for pane $1's block to count more samples than $2: it has been redrawn.
await_redraw() {
  local now before=${2:-0}
  for _ in $(seq 300); do
    now=$(samples "$1")
    [[ -n $now ]] && ((now > before)) && return 0
    sleep 0.1
  done
  fail "$1" "the block was not redrawn: $before samples, then ${now:-none}"
}

start() {
  local name=$1 command
  shift
  printf -v command '%q ' "$demo" "$@"
  # The exit status, then the terminal's modes, which the run must leave as it found them.
  tmx new-session -d -s "$name" -x 100 -y 40 \
    "$command; echo \"exit \$?\"; stty -a | tr -s ' ;' '\n\n' | grep -xE -- '-?(icanon|echo)'; sleep 60"
}
start run --simulate --period 20 --seconds 3
start prompt --simulate --period 50 --interactive

# The block stays at the foot, redrawn in place as samples come, with the records and the log
# above it and no line per sample.
await run "$timing"
await run 'samples +[0-9]{2,}$'
block_at_foot run 0
await_redraw run "$(samples run)"
block_at_foot run 0
(($(count run 'AccelerometerEvent') == 0)) || fail run "sample lines in the live view"
await run '^ +[0-9]+\.[0-9] ms  receiver -> SetSensorPeriod     handle 1  period 20 ms$'
await run '^log: HostSetSensorPeriod\(1, 20\)$'
# At the end the block stays as last drawn, the closing records above it, the summary below.
await run '^exit 0$'
(($(count run "$values") == 1)) || fail run "not one block at the end"
screen run | grep -A4 -E "^orientation 0 \(landscape\)$" | grep -qE '^demo: [0-9]+ samples received in ' ||
  fail run "the summary is not below the block"
screen run | grep -B4 -E "$values" | grep -qE 'receiver <- StopReceiver        handle 0$' ||
  fail run "the closing records are not above the block"

# The prompt below the block; a command typed is written above it and takes effect.
await prompt '^> ?$'
block_at_foot prompt 1
tmx send-keys -t prompt "period 20" Enter
await prompt 'asked   20 ms  samples'
await prompt '^> period 20$'
block_at_foot prompt 1
# What is being typed stays on the prompt's line through redraws, and is edited there.
tmx send-keys -t prompt "stat"
await prompt '^> stat$'
await_redraw prompt "$(samples prompt)"
block_at_foot prompt 1
screen prompt | tail -1 | grep -qx '> stat' || fail prompt "the typed 'stat' is not on the prompt's line"
tmx send-keys -t prompt BSpace BSpace "atus" Enter
await prompt '^status: orientation 0 \(landscape\)$'
await prompt '^> status$'
# Lines typed ahead, all at once, each in its turn.
tmx send-keys -t prompt "orientation 1" Enter "bogus" Enter "period 40" Enter
await prompt '^orientation 1 \(portrait\)$'
await prompt "^vexa-sensor-demo: unknown command 'bogus'; try help$"
await prompt 'asked   40 ms  samples'
block_at_foot prompt 1
for line in '> orientation 1' '> bogus' '> period 40' 'host: display orientation 1'; do
  (($(screen prompt | grep -cxF -- "$line") == 1)) || fail prompt "not one line '$line'"
done
# Ctrl-C ends the run as it ends any other, and the terminal is as it was.
tmx send-keys -t prompt C-c
await prompt '^demo: interrupted$'
await prompt '^exit 0$'
await prompt '^icanon$'
await prompt '^echo$'
echo "live_view_tty: the block, the prompt and the typed lines are where they belong"
