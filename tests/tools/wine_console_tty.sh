#!/usr/bin/env bash
# The Windows demo under Wine on a terminal: Wine's console on a Unix terminal takes the VT
# mode's flag but shows the sequences as text, so the demo must find that out and print lines.
# The demo runs in a tmux pane (a pseudo-terminal of a known size); the screen is read back for
# pieces of escape sequences shown as text ("[2K", "[3A", "[J", "[?25l", as the terminal shows
# ESC [ 2 K written as characters), the summary and its figures. The processor time of the
# demo's process, read from /proc from 1 s after its start until its end, must stay a small part
# of that time (a generous bound: the run needs about 1 %, its writes a character at a time took
# over 15 %). Exits 77 (a skip to ctest) where tmux or /proc is missing.
#   wine_console_tty.sh EMULATOR DEMO WORK_DIR
set -euo pipefail

if (($# != 3)); then
  echo "usage: wine_console_tty.sh EMULATOR DEMO WORK_DIR" >&2
  exit 2
fi
emulator=$1
demo=$2
work=$3

if [[ ! -r /proc/self/stat ]]; then
  echo "wine_console_tty: no /proc to read the process's time from; skipped"
  exit 77
fi
source "$(dirname "$0")/tmux_server.sh" wine_console_tty
rm -rf "$work"
mkdir -p "$work"

screen() { tmx capture-pane -p -J -S - -t run | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'; }
fail() {
  echo "wine_console_tty: $1; the screen:" >&2
  screen >&2
  exit 1
}

# In the pane: the demo, and beside it its process's utime+stime (clock ticks) and the time of
# each reading, from 1 s after the start (Wine's start-up left out) until the process ends.
cat >"$work/run.sh" <<'RUN'
#!/usr/bin/env bash
"$@" &
pid=$!
sleep 1
first=
while stat=$(cat "/proc/$pid/stat" 2>/dev/null); do
  # The fields after the command's name, which may hold spaces: utime and stime are 12th and 13th.
  read -ra fields <<<"${stat##*) }"
  now=$(date +%s%N)
  [[ -n $first ]] || first="${fields[11]} ${fields[12]} $now"
  last="${fields[11]} ${fields[12]} $now"
  sleep 0.1
done
wait "$pid"
status=$?
echo "$first $last $(getconf CLK_TCK)" >"$CPU_FILE"
echo "exit $status"
RUN
chmod +x "$work/run.sh"
printf -v command '%q ' "$work/run.sh" "$emulator" "$demo" --simulate --seconds 3 --period 16
tmx new-session -d -s run -x 100 -y 60 -e "CPU_FILE=$work/cpu" "$command; sleep 120"

for _ in $(seq 900); do
  screen | grep -qE '^exit [0-9]+$' && break
  sleep 0.1
done
screen >"$work/screen.txt"
grep -qx 'exit 0' "$work/screen.txt" || fail "the run did not end with exit 0"

# No sequence shown as text: the view's own (erase line, cursor up, erase below, cursor shown
# or hidden), nor ESC itself as a caret or an arrow.
if grep -nE '\[(2K|[0-9]+A|J|\?25[lh])|\^\[|←\[' "$work/screen.txt" >&2; then
  fail "escape sequences shown as text"
fi
grep -qx 'demo: this console takes no VT100 sequences; one line per record instead' "$work/screen.txt" ||
  fail "no note that the view is lines"
grep -qE 'receiver <- AccelerometerEvent  handle 1  x [+-][0-9]\.[0-9]{6} g' "$work/screen.txt" ||
  fail "no sample line"
grep -qE '^demo: [0-9]+ samples received in [0-9]+\.[0-9]{2} s$' "$work/screen.txt" || fail "no summary"
grep -qE '^  rate +[0-9]+\.[0-9] samples/s over [0-9]+\.[0-9]{2} s' "$work/screen.txt" || fail "no rate"
grep -qE '^  interval  min [0-9]+\.[0-9] ms, mean [0-9]+\.[0-9] ms, max [0-9]+\.[0-9] ms$' "$work/screen.txt" ||
  fail "no intervals"

read -r user0 system0 time0 user1 system1 time1 ticks <"$work/cpu"
cpu_ms=$(((user1 + system1 - user0 - system0) * 1000 / ticks))
wall_ms=$(((time1 - time0) / 1000000))
echo "wine_console_tty: ${cpu_ms} ms of processor time in ${wall_ms} ms"
((wall_ms > 500)) || fail "the process was watched for ${wall_ms} ms only"
((cpu_ms * 10 <= wall_ms)) || fail "the demo used ${cpu_ms} ms of processor time in ${wall_ms} ms, over 10 %"
echo "wine_console_tty: lines without sequences shown as text, the summary, and a quiet process"
