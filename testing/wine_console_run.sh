#!/usr/bin/env bash
# Runs one console for Windows under Wine against compass-sim, the way a
# technician does: the program starts, its port (the design's "1", COM1) is
# opened, compass25's frame record is started, and after some seconds of
# readouts compass20's data record is kept and the program is ended with its
# own button. The record file must then hold the simulator's readings: lines
# in code page 936 ending in CR LF, each heading one the simulator sent, and
# the headings turning as the simulator turns.
#
#   wine_console_run.sh 25|20 PROGRAM.exe OUT-FOLDER
#       the program itself with the windows platform: the buttons are
#       clicked from outside (window_click.exe), the screen is kept as
#       OUT-FOLDER/compassNN.png
#   wine_console_run.sh --offscreen 25|20 wine_console_offscreen.exe OUT-FOLDER
#       the console's window with the offscreen platform, pressing its own
#       buttons; the headings it showed must be the simulator's too
#
# From the caller: WINEPREFIX with COM1 linked to $PORTS/com1, COMPASS_SIM,
# WINDOW_CLICK (window_click.exe), DISPLAY for the windows platform, and the
# code page's locale (LC_ALL, LOCPATH).
set -euo pipefail
offscreen=0
if [ "$1" = --offscreen ]; then
    offscreen=1
    shift
fi
console=$1 program=$2 out=$3
name=compass$console
[ $offscreen -eq 1 ] && name=$name-offscreen
mkdir -p "$out"
root=$out/$name-root
rm -rf "$root" "$out/$name".* "$out/$name-record.txt"
mkdir -p "$root"

# Pixels of the window's client area, from the layout tables (units / 15):
# the port button, the button that starts the frame record (JL_SJ, whose
# caption is "停止保存数据" in the design), the end button; compass20's
# "保存文件" keeps its data record, which the end deletes otherwise.
if [ "$console" = 25 ]; then
    start_clicks=(296 552 672 496)
    end_clicks=(672 544)
else
    start_clicks=(504 536)
    end_clicks=(616 328 616 528)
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

export COMPASS_ROOT
COMPASS_ROOT=$(winepath -w "$root")
if [ $offscreen -eq 1 ]; then
    if ! wine "$program" "$console" -platform offscreen >"$out/$name.shown" 2>"$out/$name.out"; then
        cat "$out/$name.out" >&2
        exit 1
    fi
else
    : >"$out/$name.shown"
    wine "$program" >"$out/$name.out" 2>&1 &
    app=$!
    if ! wine "$WINDOW_CLICK" "$(basename "$program")" "${start_clicks[@]}"; then
        cat "$out/$name.out" >&2
        exit 1
    fi
    # About fifty frames at the simulator's ten a second.
    sleep 5
    import -display "$DISPLAY" -window root "$out/$name.png"
    wine "$WINDOW_CLICK" "$(basename "$program")" "${end_clicks[@]}" || true
    for _ in $(seq 100); do
        kill -0 "$app" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$app" 2>/dev/null; then
        echo "$name: did not end at its end button" >&2
        exit 1
    fi
    app=
fi
kill -TERM "$sim"
wait "$sim" || true
sim=
# compass25's frame record; compass20's data record, kept under its dated name.
records=("$root/QM7160记录数据.txt")
[ "$console" = 20 ] && records=("$root/罗盘数据记录 "*.txt)
cp "${records[0]}" "$out/$name-record.txt" 2>/dev/null || true

python3 - "$console" "$out/$name" "$offscreen" <<'PY'
import re, sys
console, base, offscreen = sys.argv[1:]
# Where each protocol keeps the heading (hundredths of a degree) in a frame.
at = 21 if console == "25" else 16
sent = set()
for line in open(base + ".sent"):
    frame = bytes.fromhex(line.split(" | ")[0])
    sent.add((frame[at] * 256 + frame[at + 1]) / 100)
problems = []

def follow(what, headings):
    strange = [h for h in headings if not any(abs(h - s) < 0.051 for s in sent)]
    if strange:
        problems.append(f"{what}: headings the simulator did not send: {strange[:5]}")
    if len(headings) < 10:
        problems.append(f"{what}: only {len(headings)} readings")
    elif max(headings) - min(headings) < 3:
        problems.append(f"{what}: the headings did not follow the turning simulator")
    return (f"{len(headings)} {what}, headings {min(headings, default=0):.1f} to "
            f"{max(headings, default=0):.1f}, {len(headings) - len(strange)} of them sent")

try:
    data = open(base + "-record.txt", "rb").read()
except FileNotFoundError:
    sys.exit(f"compass{console}: no record file")
lines = data.split(b"\r\n")
if lines[-1] != b"":
    problems.append("the last record line does not end in CR LF")
lines = lines[:-1]
if any(b"\n" in line or b"\r" in line for line in lines):
    problems.append("a record line ends otherwise than in CR LF")
pattern = r"指向\D*?(\d+\.\d+)" if console == "25" else r"罗盘指向：\D*?(\d+\.\d+)"
recorded = []
for line in lines:
    try:
        text = line.decode("gbk")
    except UnicodeDecodeError:
        problems.append(f"not code page 936: {line!r}")
        continue
    found = re.search(pattern, text)
    if found:
        recorded.append(float(found.group(1)))
    else:
        problems.append(f"no heading in {text!r}")
report = f"compass{console} on COM1: " + follow("record lines in code page 936 with CR LF", recorded)
shown = [line for line in open(base + ".shown", encoding="utf-8") if line.startswith("shown")]
if offscreen == "1":
    headings = [float(m.group(1)) for m in (re.search(r"(\d+\.\d+)", s) for s in shown) if m]
    report += "; " + follow("readouts shown offscreen", headings)
print(report + ("" if not problems else "; " + "; ".join(problems)))
sys.exit(1 if problems else 0)
PY
