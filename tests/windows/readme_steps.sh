#!/usr/bin/env bash
# The steps of the release's README.txt, followed as a new user follows them
# on a PC with nothing else installed: the zip unpacked into a folder with a
# blank in its name in the user's Downloads, the built-in servers registered
# from a command prompt in the build's folder, tickora.exe started there with
# the zip's own settings (files only, no import), the quotes watched as they
# fill out\, the run stopped with Ctrl+C; then Client=AB, with the charting
# stand-in registered as AmiBroker. Run by scripts/wine-test in a new prefix
# of its own.
set -euo pipefail

zip="$TICKORA_WINE_ZIP"
bits="$TICKORA_WINE_BITS"
loader="$TICKORA_WINE_LOADER"
work="$TICKORA_WINE_SCENARIOS"
rm -rf "$work"
mkdir -p "$work"
trap 'kill $(jobs -p) 2>/dev/null || true' EXIT

fail() {
    echo "FAILED: $*" >&2
    exit 1
}
wait_for() {
    local seconds="$1" i
    shift
    for ((i = 0; i < seconds * 10; i++)); do
        if "$@"; then return 0; fi
        sleep 0.1
    done
    return 1
}
# The console as lines (a status line ends in a carriage return).
console_lines() { { tr '\r' '\n' < "$folder/console.txt"; } 2>/dev/null | grep -v '^$' || true; }
has_lines_in_order() {
    local at=0 line number
    for line in "$@"; do
        number="$(console_lines | want="$line" awk -v at="$at" 'NR > at && index($0, ENVIRON["want"]) == 1 { print NR; exit }')"
        [ -n "$number" ] || { echo "missing or out of order: $line" >&2; console_lines >&2; return 1; }
        at="$number"
    done
}
start_tickora() {
    cd "$folder"
    timeout -s KILL 90 "$loader" tickora.exe > "$folder/console.txt" 2>&1 < /dev/null &
    pid=$!
    cd - >/dev/null
}
stop_tickora() {
    kill -INT "$pid"
    wait_for 20 eval '! kill -0 "$pid" 2>/dev/null' || fail "tickora.exe did not end within 20 s"
    wait "$pid" || true
    ! console_lines | grep -q "Press Enter to Quit" || fail "the run ended with a failure: $(console_lines)"
    [ "$(console_lines | tail -n 1)" = "RTDClient Stopped" ] || fail "RTDClient Stopped is not last: $(console_lines)"
}

echo "-- README.txt 1: the zip unpacked into Downloads\\Tickora test"
profile="$(timeout 60 "$loader" cmd /c 'echo %USERPROFILE%' 2>/dev/null | tr -d '\r')"
downloads="$(winepath -u "$profile\\Downloads" 2>/dev/null)"
downloads="${downloads%/}"
# Wine links Downloads to the Unix home folder: here it is a folder of the
# prefix, so that nothing lands outside it.
[ -L "$downloads" ] && rm "$downloads"
mkdir -p "$downloads/Tickora test"
unzip -q "$zip" -d "$downloads/Tickora test"
folder="$downloads/Tickora test/$bits-bit"
[ -f "$folder/tickora.exe" ] || fail "no $bits-bit\\tickora.exe in the zip"

echo "-- README.txt 2: tickora-servers.exe /regserver at a command prompt in that folder"
registered="$(cd "$folder" && timeout 60 "$loader" cmd /c 'tickora-servers.exe /regserver' 2>&1 | tr -d '\r')"
[ "$registered" = "Registered for all users" ] || fail "registration: $registered"

echo "-- README.txt 3 to 5: tickora.exe with the zip's settings, out\\ fills, Ctrl+C"
start_tickora
status_line() { console_lines | grep -q '^Status .* ticks in .* scrips, write '; }
wait_for 60 eval 'status_line || ! kill -0 "$pid" 2>/dev/null'
status_line || fail "no status line: $(console_lines)"
has_lines_in_order "RTD Application Connected" "RTD Server Started" "NIFTY" "Topic Connected - " "BANKNIFTY" \
    "RELIANCE" "RTD Active" "Status " || fail "console"
for file in abquotes.csv NIFTY.csv BANKNIFTY.csv RELIANCE.csv; do
    [ -f "$folder/out/$file" ] || fail "no out\\$file"
done
for file in NIFTY.csv BANKNIFTY.csv RELIANCE.csv; do
    [ -s "$folder/out/$file" ] || fail "out\\$file is empty"
done
tr -d '\r' < "$folder/out/last_prices.csv" | cut -d: -f1 | tr '\n' ' ' | grep -qx 'NIFTY BANKNIFTY RELIANCE ' \
    || fail "last prices: $(cat "$folder/out/last_prices.csv")"
stop_tickora

echo "-- README.txt 6 to 8: Client=AB, rtd.format in AmiBroker's Formats folder, tickora.exe imports"
# The charting stand-in answers for AmiBroker, with its journal beside it.
peer="$work/charting"
mkdir -p "$peer"
cp "$TICKORA_WINE_PEER" "$peer/"
timeout 60 "$loader" "$peer/broker-peer.exe" /regserver >/dev/null
sed -i 's/^Client=Files\r$/Client=AB\r/' "$folder/Tickora.ini"
grep -q $'^Client=AB\r$' "$folder/Tickora.ini" || fail "no Client=Files line to change in Tickora.ini"
formats="$(winepath -u 'C:\Program Files\AmiBroker\Formats' 2>/dev/null)"
mkdir -p "$formats"
cp "$folder/rtd.format" "$formats/"
start_tickora
imported() { grep -qs "^Import 0 .*\\\\Tickora test\\\\$bits-bit\\\\out\\\\abquotes.csv rtd.format" "$peer/broker-journal.txt"; }
wait_for 60 imported || fail "no import: $(cat "$peer/broker-journal.txt" 2>/dev/null) $(console_lines)"
wait_for 30 test -s "$peer/broker-db/NIFTY.csv" || fail "nothing reached the stand-in's database"
stop_tickora
[ "$(tr -d '\r' < "$peer/broker-journal.txt" | tail -n 1)" = "SaveDatabase" ] || fail "the last call is not SaveDatabase"

echo "the README.txt steps hold"
