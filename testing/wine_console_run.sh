#!/usr/bin/env bash
# Runs one console for Windows under Wine against compass-sim, the way a
# technician does: the program starts, its port (the design's "1", COM1)
# is opened with a click, and compass25's frame record is started;
# after some seconds of readouts the screen is kept as a picture and the
# program is ended with its own button. Then the record file must hold the
# simulator's readings: lines in code page 936 ending in CR LF, each heading
# one the simulator sent, and the headings turning as the simulator turns.
#
#   wine_console_run.sh 25|20 PROGRAM.exe OUT-FOLDER
#
# From the caller: WINEPREFIX with COM1 linked to $PORTS/com1, COMPASS_SIM,
# WINDOW_CLICK (window_click.exe), DISPLAY (the windows platform) or
# WINEQT_QPA_PLATFORM=offscreen, and the code page's locale (LC_ALL,
# LOCPATH). Writes OUT-FOLDER/compassNN.png, the record file and the logs.
set -euo pipefail
console=$1 program=$2 out=$3
name=compass$console
mkdir -p "$out"
root=$out/$name-root
rm -rf "$root" "$out/$name".* "$out/$name-record.txt"
mkdir -p "$root"

# Pixels of the window's client area, from the layout tables (units / 15):
# the port button, the button that starts the frame record (JL_SJ, whose
# caption is "停止保存数据" in the design), the end button.
if [ "$console" = 25 ]; then
    start_clicks=(296 552 672 496)
    end_click=(672 544)
    record_file=QM7160记录数据.txt
else
    start_clicks=(504 536)
    end_click=(616 528)
    # Written from the first frame on; the end deletes it unless kept.
    record_file=罗盘数据记录.txt
fi

# Wine's desktop comes up with the first window of a server, on the display
# of that moment: a server of this run's own, ended with it.
wineserver -k >/dev/null 2>&1 || true
wineserver -w
wineserver -p >/dev/null 2>&1 </dev/null

"$COMPASS_SIM" --protocol "$console" --port 1 --ports-folder "$PORTS" \
    --sent "$out/$name.sent" 2>"$out/$name.sim" &
sim=$!
app=
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null || true
    [ -n "$sim" ] && kill -TERM "$sim" 2>/dev/null || true
    wait 2>/dev/null || true
    wineserver -k >/dev/null 2>&1 || true
}
trap cleanup EXIT
for _ in $(seq 100); do
    [ -e "$PORTS/com1" ] && break
    sleep 0.1
done

COMPASS_ROOT=$(winepath -w "$root") wine "$program" >"$out/$name.out" 2>&1 &
app=$!
if ! wine "$WINDOW_CLICK" "$(basename "$program")" "${start_clicks[@]}"; then
    cat "$out/$name.out" >&2
    exit 1
fi
# About fifty frames at the simulator's ten a second.
sleep 5
if [ -n "${DISPLAY:-}" ]; then
    import -display "$DISPLAY" -window root "$out/$name.png"
fi
cp "$root/$record_file" "$out/$name-record.txt" 2>/dev/null || true
wine "$WINDOW_CLICK" "$(basename "$program")" "${end_click[@]}" || true
for _ in $(seq 100); do
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$app" 2>/dev/null; then
    echo "$name: did not end at its end button" >&2
    exit 1
fi
app=
kill -TERM "$sim"
wait "$sim" || true
sim=

python3 - "$console" "$out/$name-record.txt" "$out/$name.sent" <<'PY'
import re, sys
console, record, sent = sys.argv[1:]
# Where each protocol keeps the heading (hundredths of a degree) in a frame.
at = 21 if console == "25" else 16
headings = set()
for line in open(sent):
    frame = bytes.fromhex(line.split(" | ")[0])
    headings.add((frame[at] * 256 + frame[at + 1]) / 100)
try:
    data = open(record, "rb").read()
except FileNotFoundError:
    sys.exit(f"compass{console}: no record file")
lines = data.split(b"\r\n")
problems = []
if lines[-1] != b"":
    problems.append("the last line does not end in CR LF")
lines = lines[:-1]
if any(b"\n" in line or b"\r" in line for line in lines):
    problems.append("a line ends otherwise than in CR LF")
texts = []
for line in lines:
    try:
        texts.append(line.decode("gbk"))
    except UnicodeDecodeError:
        problems.append(f"not code page 936: {line!r}")
pattern = r"指向\D*?(\d+\.\d+)" if console == "25" else r"罗盘指向：\D*?(\d+\.\d+)"
shown = []
for text in texts:
    found = re.search(pattern, text)
    if not found:
        problems.append(f"no heading in {text!r}")
        continue
    shown.append(float(found.group(1)))
strange = [h for h in shown if not any(abs(h - s) < 0.051 for s in headings)]
if strange:
    problems.append(f"headings the simulator did not send: {strange[:5]}")
if len(shown) < 20:
    problems.append(f"only {len(shown)} readings recorded")
elif max(shown) - min(shown) < 5:
    problems.append("the headings did not follow the turning simulator")
print(f"compass{console}.exe on COM1: {len(lines)} record lines in code page 936 with CR LF, "
      f"headings {min(shown, default=0):.1f} to {max(shown, default=0):.1f}, "
      f"{len(shown) - len(strange)} of them sent by the simulator"
      + ("" if not problems else "; " + "; ".join(problems)))
sys.exit(1 if problems else 0)
PY
