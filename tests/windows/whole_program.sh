#!/usr/bin/env bash
# The Windows whole-program tests, run under Wine by scripts/wine-test with
# the servers registered. Each scenario has a folder of its own, under a
# folder for the run: a tickora.exe there may have registered the RTD type
# library that the servers of a later run still use. The replay script and
# the journals live beside the servers, in the folder a COM-started server
# works in.
set -euo pipefail

build="$TICKORA_WINE_BUILD"
# The loader for the build's own bitness: through the other one, Wine starts
# the program as a child of start.exe, out of reach of the test's signals.
loader="${TICKORA_WINE_LOADER:-wine}"
server_loader="${TICKORA_WINE_SERVER_LOADER:-wine}"
servers="$TICKORA_WINE_SERVERS"
work="$TICKORA_WINE_SCENARIOS"
rm -rf "$work"
mkdir -p "$work"

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

# A scenario folder with tickora.exe and a settings file (given with LF line
# ends; written with CR LF as on Windows).
scenario() {
    local dir="$work/$1"
    mkdir -p "$dir"
    cp "$build/tickora.exe" "$dir/"
    printf '%s' "$2" | sed 's/$/\r/' > "$dir/Tickora.ini"
    rm -f "$servers/replay.txt" "$servers/replay-journal.txt" "$servers/broker-journal.txt"
    echo "$dir"
}

# Whatever the script started and has not seen end goes with it, by pid.
trap 'kill $(jobs -p) 2>/dev/null || true' EXIT

# Starts tickora.exe in the folder; sets pid. It is ended after 90 s at the
# latest (timeout hands the test's signals on to it).
start_tickora() {
    local dir="$1"
    shift
    cd "$dir"
    env "$@" timeout -s KILL 90 "$loader" "$dir/tickora.exe" > "$dir/console.txt" 2>&1 < "${input:-/dev/null}" &
    pid=$!
    cd - >/dev/null
}

finish() {
    local seconds="${1:-20}"
    for ((i = 0; i < seconds * 10; i++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "tickora.exe did not end within $seconds s"
    status=0
    wait "$pid" || status=$?
}

wait_for() {
    local seconds="$1"
    shift
    for ((i = 0; i < seconds * 10; i++)); do
        if "$@"; then return 0; fi
        sleep 0.1
    done
    return 1
}

# Lines that start with the given texts, in this order (status lines, ended
# by a carriage return, count as lines).
has_lines_in_order() {
    local file="$1"
    shift
    local text
    text="$(tr '\r' '\n' < "$file" | grep -v '^$')"
    local at=0 line number
    for line in "$@"; do
        number="$(printf '%s\n' "$text" | want="$line" awk -v at="$at" 'NR > at && index($0, ENVIRON["want"]) == 1 { print NR; exit }')"
        [ -n "$number" ] || { echo "missing or out of order in $file: $line" >&2; printf '%s\n' "$text" >&2; return 1; }
        at="$number"
    done
}

every_line_ends_in_crlf() {
    local file="$1"
    [ -s "$file" ] || fail "$file is empty"
    local lines crlf
    lines="$(wc -l < "$file")"
    crlf="$(grep -c $'\r$' "$file" || true)"
    [ "$lines" -eq "$crlf" ] || fail "$file: $crlf of $lines lines end in CR LF"
}

file_is() { [ -f "$1" ] && [ "$(cat "$1")" = "$2" ]; }

replay_two_trades='journal replay-journal.txt
batch
topic ACC-EQ|VTT|i4|1000
topic ACC-EQ|LTT|str|10:15:01
topic ACC-EQ|BID|r8|99.5
topic ACC-EQ|ASK|r8|100.5
topic ACC-EQ|LTP|r8|100
topic SBI-EQ|LTT|str|10:15:01
topic SBI-EQ|LTP|r8|250
end
wait 500
batch
topic ACC-EQ|VTT|i4|1100
topic ACC-EQ|LTT|str|10:15:02
topic ACC-EQ|LTP|r8|101.25
end'

# Every scenario adds its CSVFolderPath.
common='[Tickora]
RTDServerProgID=Tickora.Replay
RefreshPeriod=100
Archive=true
BarPeriod=1000
Scrip1=ACC-EQ;ACC;LTP;LTT;VTT;;1;BID;ASK
Scrip2=SBI-EQ;SBI;LTP;LTT'

echo "-- a start-up error is shown, logged with CR LF, and ends with exit code 1 after Enter"
dir="$(scenario startup-error $'[Tickora]\nRefreshPeriod=5')"
echo > "$dir/enter.txt"
input="$dir/enter.txt" start_tickora "$dir"
finish
[ "$status" -eq 1 ] || fail "exit code $status"
has_lines_in_order "$dir/console.txt" "Refresh period should be between 50 and 1000" "Press Enter to Quit" || fail "console"
every_line_ends_in_crlf "$dir/errorLog.txt"
grep -q ' : Refresh period should be between 50 and 1000' "$dir/errorLog.txt" || fail "error log"

echo "-- an output over another is refused at start, file names compared as Windows compares them"
dir="$(scenario output-over-archive "$common"$'\nCSVFolderPath=out\nColour=blue\nStore=OUT\\acc.CSV.')"
echo > "$dir/enter.txt"
input="$dir/enter.txt" start_tickora "$dir"
finish
[ "$status" -eq 1 ] || fail "exit code $status"
has_lines_in_order "$dir/console.txt" "Unknown setting - Colour" "Store and the archive of ACC are one file - " \
    "Press Enter to Quit" || fail "console"
[ -f "$dir/out/abquotes.csv" ] && [ ! -e "$dir/outabquotes.csv" ] || fail "CSVFolderPath=out is not the folder out"

echo "-- a replay end to end into the charting stand-in, stopped with Ctrl+C"
# The charting application opens the quotes file from its own folder: the
# output folder is given in full.
output="$(winepath -w "$work/charting" 2>/dev/null)\\out\\"
dir="$(scenario charting "$common"$'\nAbDbPath=db\nRequestRefresh=1\nCSVFolderPath='"$output")"
printf '%s\n' "$replay_two_trades" > "$servers/replay.txt"
start_tickora "$dir"
wait_for 60 file_is "$dir/out/last_prices.csv" $'ACC:101.25\r\nSBI:250\r' || fail "last prices: $(cat "$dir/out/last_prices.csv" 2>/dev/null)"
sleep 0.5
kill -INT "$pid"
finish
has_lines_in_order "$dir/console.txt" "RTD Application Connected " "RTD Server Started " "ACC" \
    "Topic Connected - 7 - ACC-EQ | LTP" "Topic Connected - 4 - ACC-EQ | ASK" "SBI" "Topic Connected - 15 - SBI-EQ | LTP" \
    "Topic Connected - 9 - SBI-EQ | LTT" || fail "console"
grep -q "RTD Active" "$dir/console.txt" || fail "no RTD Active"
grep -q "Velquor Thread Stopped" "$dir/console.txt" || fail "no Velquor Thread Stopped"
[ "$(tr '\r' '\n' < "$dir/console.txt" | grep -v '^$' | tail -n 1)" = "RTDClient Stopped" ] || fail "RTDClient Stopped is not last"
every_line_ends_in_crlf "$dir/out/ACC.csv"
every_line_ends_in_crlf "$dir/out/SBI.csv"
every_line_ends_in_crlf "$dir/out/last_prices.csv"
today="$(head -c 12 "$dir/out/ACC.csv" | cut -c5-12)"
[ "$(tr -d '\r' < "$dir/out/ACC.csv")" = "ACC,$today,101501,100,100,100,100,0,0,99.5,100.5
ACC,$today,101502,101.25,101.25,101.25,101.25,100,0,99.5,100.5" ] || fail "ACC archive: $(cat "$dir/out/ACC.csv")"
journal="$servers/broker-journal.txt"
# The database folder, relative in the settings, is handed on from the
# settings file's folder.
has_lines_in_order "$journal" "Visible 1" "SaveDatabase" "LoadDatabase $(winepath -w "$dir" 2>/dev/null)\\db" \
    "Import 0 ${output}abquotes.csv rtd.format" \
    "RefreshAll" || fail "broker journal"
[ "$(tr -d '\r' < "$journal" | tail -n 1)" = "SaveDatabase" ] || fail "the last call is not SaveDatabase"
[ "$(grep -c '^Import' "$journal")" -eq "$(grep -c '^RefreshAll' "$journal")" ] || fail "RefreshAll after every import"
has_lines_in_order "$servers/replay-journal.txt" "ConnectData 7 ACC-EQ|LTP" "ConnectData 15 SBI-EQ|LTP" \
    "DisconnectData 1" "DisconnectData 2" "DisconnectData 3" "DisconnectData 4" "DisconnectData 7" "DisconnectData 9" \
    "DisconnectData 15" "ServerTerminate" || fail "replay journal"
grep -q "101502,101.25" "$dir/db/ACC.csv" || fail "the stand-in's database"

echo "-- NOW.ScripRTD gets MktWatch as the first of three strings"
# The replay class answers that ProgID too, in this prefix.
timeout 60 wine reg add 'HKLM\Software\Classes\NOW.ScripRTD\CLSID' /ve /d '{3B9E4F70-5C21-4D8A-B3E6-71A0C49D2E85}' /f \
    >/dev/null 2>&1
dir="$(scenario mktwatch "${common/Tickora.Replay/NOW.ScripRTD}"$'\nCSVFolderPath=out\\')"
printf '%s\n' "$replay_two_trades" > "$servers/replay.txt"
start_tickora "$dir"
wait_for 60 file_is "$dir/out/last_prices.csv" $'ACC:101.25\r\nSBI:250\r' || fail "last prices"
kill -INT "$pid"
finish
has_lines_in_order "$servers/replay-journal.txt" "ConnectData 7 MktWatch|ACC-EQ|LTP" "ConnectData 9 MktWatch|SBI-EQ|LTT" \
    || fail "replay journal"

echo "-- NTDirect mode plays every record into the stand-in DLL"
dir="$(scenario ntdirect "$common"$'\nClient=NT\nCSVFolderPath=out\\')"
cp "$build/NTDirect.dll" "$dir/"
printf '%s\n' "$replay_two_trades" > "$servers/replay.txt"
start_tickora "$dir" NTDIRECT_LOG='ntdirect-calls.txt'
wait_for 60 file_is "$dir/out/last_prices.csv" $'ACC:101.25\r\nSBI:250\r' || fail "last prices"
kill -INT "$pid"
finish
has_lines_in_order "$dir/ntdirect-calls.txt" "Last ACC 100 0 ${today}101501" "Ask ACC 100.5 0 ${today}101501" \
    "Bid ACC 99.5 0 ${today}101501" "Last SBI 250 0 ${today}101501" "Last ACC 101.25 100 ${today}101502" || fail "NTDirect calls"
[ ! -s "$dir/out/abquotes.csv" ] || fail "the quotes file is not empty in NTDirect mode"
[ ! -s "$servers/broker-journal.txt" ] || fail "the charting application was called in NTDirect mode"

echo "-- an NTDirect.dll of the other bitness is named as such, on the console and in the log"
other_bits=$((96 - TICKORA_WINE_BITS))
dir="$(scenario ntdirect-bitness "$common"$'\nClient=NT\nCSVFolderPath=out\\')"
cp "$TICKORA_WINE_OTHER_BUILD/NTDirect.dll" "$dir/"
printf 'wait 10\n' > "$servers/replay.txt"
echo > "$dir/enter.txt"
input="$dir/enter.txt" start_tickora "$dir"
finish 30
[ "$status" -eq 1 ] || fail "exit code $status"
reason="Unable to load NTDirect.dll - it is a $other_bits-bit library: run the $other_bits-bit tickora.exe"
has_lines_in_order "$dir/console.txt" "$reason" "Press Enter to Quit" || fail "console"
grep -q " : $reason" "$dir/errorLog.txt" || fail "error log: $(cat "$dir/errorLog.txt")"

echo "-- Ctrl+C while connecting ends the run after the feeder wait"
dir="$(scenario connecting "${common/Tickora.Replay/No.Such.Server}"$'\nCSVFolderPath=out\\')"
start_tickora "$dir"
waiting="Unable to connect to application No.Such.Server - is it registered?"
wait_for 30 grep -q "$waiting Waiting (1)" "$dir/console.txt" || fail "no waiting line"
kill -INT "$pid"
started=$(date +%s%N)
finish
elapsed=$((($(date +%s%N) - started) / 1000000))
[ "$elapsed" -ge 2900 ] || fail "ended after $elapsed ms, before the 3000 ms feeder wait"
has_lines_in_order "$dir/console.txt" "Velquor Thread Stopped" "RTDClient Stopped" || fail "stop lines"
[ "$(grep -c " : $waiting" "$dir/errorLog.txt")" -eq 1 ] || fail "error log: $(cat "$dir/errorLog.txt")"

echo "-- without Broker.Application: Cant Connect to Amibroker, logged, orderly end, exit code 1"
timeout 60 "$server_loader" "$servers/broker-peer.exe" /unregserver >/dev/null
dir="$(scenario no-charting "$common"$'\nCSVFolderPath=out\\')"
printf 'wait 10\n' > "$servers/replay.txt"
echo > "$dir/enter.txt"
input="$dir/enter.txt" start_tickora "$dir"
finish 30
timeout 60 "$server_loader" "$servers/broker-peer.exe" /regserver >/dev/null
[ "$status" -eq 1 ] || fail "exit code $status"
has_lines_in_order "$dir/console.txt" "Cant Connect to Amibroker" "RTDClient Stopped" "Press Enter to Quit" || fail "console"
every_line_ends_in_crlf "$dir/errorLog.txt"
grep -q ' : Cant Connect to Amibroker - for a trial without the charting application set Client=Files' \
    "$dir/errorLog.txt" || fail "error log"

echo "-- a signal at Press Enter to Quit ends the process"
dir="$(scenario press-enter $'[Tickora]\nRefreshPeriod=5')"
mkfifo "$dir/stdin"
(exec sleep 30 > "$dir/stdin") &
holder=$!
input="$dir/stdin" start_tickora "$dir"
wait_for 30 grep -q "Press Enter to Quit" "$dir/console.txt" || fail "no prompt"
kill -INT "$pid"
finish 10
kill "$holder" 2>/dev/null || true

echo "-- every tick reaches its archive once, in order; the quotes file has CR LF line ends; the session is recorded"
dir="$(scenario ticks "${common/BarPeriod=1000/BarPeriod=0}"$'\nCSVFolderPath=out\\\nRecord=rec\\')"
mkdir -p "$dir/rec"
{
    # The ticks begin once the charting stand-in has started (a while under
    # Wine), so the quotes file is seen with lines in it.
    echo "wait 3000"
    for t in 0 1 2 3 4 5 6 7; do
        printf 'batch\ntopic ACC-EQ|VTT|i4|%d\ntopic ACC-EQ|LTT|str|11:00:0%d\ntopic ACC-EQ|LTP|r8|%d.5\nend\nwait 250\n' \
            $((1000 + t * 10)) "$t" $((50 + t))
    done
} > "$servers/replay.txt"
start_tickora "$dir"
wait_for 60 test -s "$dir/out/abquotes.csv" || fail "the quotes file stays empty"
cp "$dir/out/abquotes.csv" "$dir/quotes-seen.csv"
lines="$(wc -l < "$dir/quotes-seen.csv")"
[ "$lines" -eq "$(grep -c $'\r$' "$dir/quotes-seen.csv" || true)" ] || fail "quotes file without CR LF"
wait_for 60 file_is "$dir/out/last_prices.csv" $'ACC:57.5\r\nSBI:0\r' || fail "last prices"
kill -INT "$pid"
finish
[ "$(cut -d, -f7 < "$dir/out/ACC.csv" | tr -d '\r' | tr '\n' ' ')" = "50.5 51.5 52.5 53.5 54.5 55.5 56.5 57.5 " ] \
    || fail "archive: $(cat "$dir/out/ACC.csv")"
[ "$(cut -d, -f8 < "$dir/out/ACC.csv" | tr -d '\r' | tr '\n' ' ')" = "0 10 10 10 10 10 10 10 " ] || fail "tick volumes"
recording="$(ls "$dir"/rec/record-*.txt)" || fail "no recording"
[ "$(grep -c '^topic ACC-EQ|LTP|r8|' "$recording")" -eq 8 ] || fail "recording: $(cat "$recording")"
# Each trade's time as it was given, to the hundredth.
grep -q '^topic ACC-EQ|LTT|str|11:00:07\.[0-9][0-9]$' "$recording" || fail "recording: $(cat "$recording")"

echo "-- an output file that cannot be opened ends the run in order, logged, with exit code 1"
dir="$(scenario output-fault "$common"$'\nCSVFolderPath=out\\')"
mkdir -p "$dir/out/last_prices.csv"
printf 'wait 10\n' > "$servers/replay.txt"
echo > "$dir/enter.txt"
input="$dir/enter.txt" start_tickora "$dir"
finish 30
[ "$status" -eq 1 ] || fail "exit code $status"
has_lines_in_order "$dir/console.txt" 'Error opening file - ' "RTDClient Stopped" "Press Enter to Quit" || fail "console"
# The file is named with its folder, as the settings file's folder resolves it.
grep -q 'Error opening file - .\+out.last_prices\.csv' "$dir/errorLog.txt" || fail "error log: $(cat "$dir/errorLog.txt")"

# Ticks 11:00:0F.. to 11:00:0L of ACC at price 50.5 + t, one batch each.
ticks() {
    local first="$1" last="$2" pause="${3:-250}" t
    for ((t = first; t <= last; t++)); do
        printf 'batch\ntopic ACC-EQ|VTT|i4|%d\ntopic ACC-EQ|LTT|str|11:00:%02d\ntopic ACC-EQ|LTP|r8|%d.5\nend\nwait %d\n' \
            $((1000 + t * 10)) "$t" $((50 + t)) "$pause"
    done
}
archived_prices() { cut -d, -f7 < "$1" | tr -d '\r' | tr '\n' ' '; }
# The pids of this prefix's processes that run the given program (its
# Windows path). Wine hands WINEPREFIX down to every process of the prefix,
# so no process of another prefix, a user's own ~/.wine included, is among
# them; it shows a process's Windows command line as its arguments.
prefix_pids() {
    local environ pid program
    for environ in $(grep -lzxF "WINEPREFIX=$WINEPREFIX" /proc/[0-9]*/environ 2>/dev/null); do
        pid="${environ#/proc/}"
        pid="${pid%/environ}"
        program="$({ tr '\0' ' ' < "/proc/$pid/cmdline"; } 2>/dev/null)" || continue
        if [[ "$program" == '"'* ]]; then
            program="${program#\"}"
            program="${program%%\"*}"
        else
            program="${program%% *}"
        fi
        if [ "${program,,}" = "${1,,}" ]; then echo "$pid"; fi
    done
}
rpcss='C:\windows\system32\rpcss.exe'
# A local server killed mid-run stays registered with rpcss.exe, which then
# refuses its class for a while: rpcss goes too, and Wine starts it again.
kill_peer() {
    local pids
    pids="$(prefix_pids "$(winepath -w "$servers/$1" 2>/dev/null)")"
    [ -n "$pids" ] || fail "no $1 process to kill"
    # shellcheck disable=SC2086
    kill -KILL $pids $(prefix_pids "$rpcss") 2>/dev/null || true
}
end_rpcss() {
    # shellcheck disable=SC2046
    kill -KILL $(prefix_pids "$rpcss") 2>/dev/null || true
}
tick_settings="${common/BarPeriod=1000/BarPeriod=0}"$'\nCSVFolderPath=out\\'

echo "-- the RTD server's process killed mid-run: made again, no tick lost or doubled"
dir="$(scenario heal-rtd "$tick_settings"$'\nHeartbeatInterval=1000')"
{ ticks 0 4; echo "wait 600000"; } > "$servers/replay.txt"
start_tickora "$dir"
wait_for 60 file_is "$dir/out/last_prices.csv" $'ACC:54.5\r\nSBI:0\r' || fail "last prices before"
ticks 5 9 > "$servers/replay.txt"  # what the new server process plays
kill_peer tickora-servers.exe
wait_for 60 file_is "$dir/out/last_prices.csv" $'ACC:59.5\r\nSBI:0\r' || fail "last prices after: $(cat "$dir/console.txt")"
kill -INT "$pid"
finish
has_lines_in_order "$dir/console.txt" "RTD Server Started" "RTD Server Lost - " "RTD Server Started" \
    "RTD Server Back - 7 topics connected" "Velquor Thread Stopped" || fail "console"
[ "$(archived_prices "$dir/out/ACC.csv")" = "50.5 51.5 52.5 53.5 54.5 55.5 56.5 57.5 58.5 59.5 " ] \
    || fail "archive: $(cat "$dir/out/ACC.csv")"

echo "-- the charting application's process killed mid-run: linked again, every line imported"
# The charting application opens the quotes file from its own folder.
dir="$(scenario heal-charting "${common/BarPeriod=1000/BarPeriod=0}"$'\nAbDbPath=db\nCSVFolderPath='"$(winepath -w "$work/heal-charting" 2>/dev/null)\\out\\")"
{ ticks 0 4; echo "wait 4000"; ticks 5 9; } > "$servers/replay.txt"
start_tickora "$dir"
db_has() { [ -f "$dir/db/ACC.csv" ] && [ "$(wc -l < "$dir/db/ACC.csv")" -eq "$1" ]; }
wait_for 60 db_has 5 || fail "database before"
kill_peer broker-peer.exe
wait_for 60 db_has 10 || fail "database after: $(cat "$dir/console.txt")"
kill -INT "$pid"
finish
has_lines_in_order "$dir/console.txt" "Amibroker Lost - hr - " "Amibroker Linked Again" "Velquor Thread Stopped" \
    || fail "console"
[ "$(archived_prices "$dir/db/ACC.csv")" = "50.5 51.5 52.5 53.5 54.5 55.5 56.5 57.5 58.5 59.5 " ] \
    || fail "database: $(cat "$dir/db/ACC.csv")"

echo "-- the build's SQLite and libmosquitto: a database in WAL mode that Linux's sqlite3 reads, an MQTT client"
dir="$work/libraries"
mkdir -p "$dir"
timeout 60 "$loader" "$build/tests/windows/libraries-check.exe" "$(winepath -w "$dir/check.db")" > "$dir/check.txt" 2>&1 \
    || fail "libraries-check: $(cat "$dir/check.txt")"
[ "$(sqlite3 "$dir/check.db" 'PRAGMA journal_mode; SELECT sum(price) FROM ticks')" = $'wal\n201.75' ] \
    || fail "the database as Linux's sqlite3 reads it"

echo "-- hold-file waits while another program has the file open for a moment, as Tickora has one it rewrites"
dir="$work/hold-wait"
mkdir -p "$dir"
held="$(winepath -w "$dir/held.txt")"
timeout 60 "$loader" "$build/tests/windows/hold-file.exe" "$held" 2000 > "$dir/first.txt" 2>&1 &
holder=$!
wait_for 30 grep -q held "$dir/first.txt" || fail "the first hold: $(cat "$dir/first.txt")"
timeout 60 "$loader" "$build/tests/windows/hold-file.exe" "$held" 0 > "$dir/second.txt" 2>&1 \
    || fail "the second hold: $(cat "$dir/second.txt")"
wait "$holder" || fail "the first hold: $(cat "$dir/first.txt")"

echo "-- last_prices.csv held open by another program: retried, the run goes on"
dir="$(scenario held-file "$tick_settings")"
# The file is written only when its lines change: the second prices come
# while the file is held (the hold starts as soon as the first are in and
# lasts past the second's arrival).
{ ticks 0 1; echo "wait 5000"; ticks 2 3; } > "$servers/replay.txt"
start_tickora "$dir"
wait_for 60 file_is "$dir/out/last_prices.csv" $'ACC:51.5\r\nSBI:0\r' || fail "last prices before"
timeout 60 "$loader" "$build/tests/windows/hold-file.exe" "$(winepath -w "$dir/out/last_prices.csv")" 8000 > "$dir/hold.txt" 2>&1 &
holder=$!
wait_for 30 grep -qF "File in use by another program - $(winepath -w "$dir/out/last_prices.csv" 2>/dev/null). Retrying" \
    "$dir/console.txt" \
    || fail "no retry line: $(cat "$dir/console.txt" "$dir/hold.txt")"
wait "$holder" || fail "hold-file: $(cat "$dir/hold.txt")"
wait_for 60 file_is "$dir/out/last_prices.csv" $'ACC:53.5\r\nSBI:0\r' || fail "last prices after"
kill -INT "$pid"
finish
! grep -q "Press Enter to Quit" "$dir/console.txt" || fail "the run ended with a failure: $(cat "$dir/console.txt")"
[ "$(grep -c "File in use by another program" "$dir/console.txt")" -eq 1 ] || fail "one line per file while held"

# The store's records as the archives' lines, in the archives' order: the
# exchange's date and the label of the record's period, the prices as the
# archives write them, bid and ask where the scrip has them.
store_lines_sql="SELECT s.ticker || ',' || strftime('%Y%m%d', r.time / 1000, 'unixepoch') || ',' ||
        CASE r.period
            WHEN 0 THEN strftime('%H:%M:%S', r.time / 1000, 'unixepoch') || printf('.%02d', r.time % 1000 / 10)
            WHEN 1000 THEN strftime('%H%M%S', r.time / 1000, 'unixepoch')
            ELSE strftime('%H%M', r.time / 1000, 'unixepoch')
        END || ',' || printf('%g,%g,%g,%g', r.open, r.high, r.low, r.close) || ',' || r.volume || ',' || r.oi ||
        CASE WHEN r.bid <> 0 OR r.ask <> 0 THEN printf(',%g,%g', r.bid, r.ask) ELSE '' END
    FROM records r JOIN scrips s ON s.id = r.scrip_id ORDER BY s.ticker, r.time"

for period in 0 1000; do
    echo "-- Store set, BarPeriod=$period: Linux's sqlite3 reads the store tickora.exe wrote, the archives' lines"
    dir="$(scenario "store-$period" "${common/BarPeriod=1000/BarPeriod=$period}"$'\nClient=Files\nStore=ticks.db\nCSVFolderPath=out\\')"
    printf '%s\n' "$replay_two_trades" > "$servers/replay.txt"
    start_tickora "$dir"
    wait_for 60 file_is "$dir/out/last_prices.csv" $'ACC:101.25\r\nSBI:250\r' || fail "last prices"
    kill -INT "$pid"
    finish
    ! grep -q "Store stopped" "$dir/console.txt" || fail "console: $(cat "$dir/console.txt")"
    [ "$(sqlite3 "$dir/ticks.db" 'PRAGMA integrity_check')" = ok ] || fail "the store's integrity"
    stored="$(sqlite3 "$dir/ticks.db" "$store_lines_sql")"
    archived="$(cat "$dir/out/ACC.csv" "$dir/out/SBI.csv" | tr -d '\r')"
    [ "$(wc -l <<< "$archived")" -eq 3 ] || fail "archives: $archived"
    [ "$stored" = "$archived" ] || fail "the store's lines:"$'\n'"$stored"$'\n'"the archives':"$'\n'"$archived"
    [ "$(sqlite3 "$dir/ticks.db" "SELECT count(*) FROM sessions WHERE stop >= start AND period = $period")" -eq 1 ] \
        || fail "sessions: $(sqlite3 "$dir/ticks.db" 'SELECT * FROM sessions')"
done

# Ends the broker or the subscriber, by its pid.
end_job() {
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}
broker_running="mosquitto version .* running"
broker_settled() { grep -q "$broker_running" "$1" || ! kill -0 "$broker" 2>/dev/null; }
# A Debian mosquitto broker on a free loopback port of the Linux side, for
# the desk feed: sets broker (its pid) and port. It logs every packet to
# broker.log in the given folder, a line at a time.
start_broker() {
    local folder="$1" attempt
    for ((attempt = 0; attempt < 20; attempt++)); do
        port=$((20000 + RANDOM % 12000))
        printf 'listener %d 127.0.0.1\nallow_anonymous true\npersistence false\nlog_dest stdout\nlog_type all\n' \
            "$port" > "$folder/mosquitto.conf"
        stdbuf -oL mosquitto -c "$folder/mosquitto.conf" > "$folder/broker.log" 2>&1 < /dev/null &
        broker=$!
        # It says it runs once it listens; a port another program took
        # meanwhile ends it instead.
        wait_for 10 broker_settled "$folder/broker.log" || true
        if grep -q "$broker_running" "$folder/broker.log" && kill -0 "$broker" 2>/dev/null; then return 0; fi
        end_job "$broker"
    done
    fail "no broker started: $(cat "$folder/broker.log")"
}
# The n-th field of each record payload a subscriber saw for the ticker.
record_fields() { awk -v topic="desk/$2/record" -v n="$3" '$1 == topic { printf "%s ", $(n + 1) }' "$1"; }
# An archive's lines without the hundredths of tick labels, which are each
# program's own clock's.
without_hundredths() { tr -d '\r' < "$1" | sed -E 's/^([^,]*,[^,]*,[0-9:]{8})\.[0-9]{2},/\1,/'; }

echo "-- the desk feed: tickora.exe publishes to a broker on the Linux side, a second one reads it through Tickora.Remote"
desk="$work/desk"
mkdir -p "$desk"
start_broker "$desk"
url="mqtt://127.0.0.1:$port/desk"
mosquitto_sub -h 127.0.0.1 -p "$port" -q 1 -t 'desk/+/record' -v > "$desk/records.txt" 2>&1 < /dev/null &
subscriber=$!
wait_for 10 grep -q " 1 desk/+/record$" "$desk/broker.log" || fail "the Linux subscriber: $(cat "$desk/broker.log")"
# The servers' Tickora.Remote reads the Tickora.ini beside them.
printf '[Tickora]\r\nRemoteBroker=%s\r\n' "$url" > "$servers/Tickora.ini"
reader="$(scenario desk-reader "${tick_settings/Tickora.Replay/Tickora.Remote}"$'\nClient=Files')"
start_tickora "$reader"
reader_pid=$pid
wait_for 60 grep -q "Topic Connected - 9 - SBI-EQ | LTT" "$reader/console.txt" || fail "reader: $(cat "$reader/console.txt")"
wait_for 30 grep -q " 1 desk/+/last$" "$desk/broker.log" || fail "Tickora.Remote: $(cat "$desk/broker.log")"
dir="$(scenario desk-publisher "$tick_settings"$'\nClient=Files\nPublish='"$url")"
# One trade a second, more than a cycle apart: the reader sees each one.
{ echo "wait 2000"; ticks 0 4 1000; } > "$servers/replay.txt"
start_tickora "$dir"
wait_for 60 file_is "$dir/out/last_prices.csv" $'ACC:54.5\r\nSBI:0\r' || fail "last prices: $(cat "$dir/console.txt")"
kill -INT "$pid"
finish
grep -qF "Publishing to $url" "$dir/console.txt" || fail "publisher: $(cat "$dir/console.txt")"
pid=$reader_pid
wait_for 30 file_is "$reader/out/last_prices.csv" $'ACC:54.5\r\nSBI:0\r' || fail "reader's last prices: $(cat "$reader/console.txt")"
kill -INT "$pid"
finish
rm -f "$servers/Tickora.ini"
[ "$(record_fields "$desk/records.txt" ACC 8)" = "$(archived_prices "$dir/out/ACC.csv")" ] \
    || fail "records on the Linux side: $(cat "$desk/records.txt"), archive: $(cat "$dir/out/ACC.csv")"
[ "$(without_hundredths "$reader/out/ACC.csv")" = "$(without_hundredths "$dir/out/ACC.csv")" ] \
    || fail "the reader's ticks: $(cat "$reader/out/ACC.csv"), the publisher's: $(cat "$dir/out/ACC.csv")"
[ "$(mosquitto_sub -h 127.0.0.1 -p "$port" -t desk/status -C 1 -W 10)" = offline ] || fail "the status after the stop"
end_job "$subscriber"
end_job "$broker"

echo "-- an RTD server stuck in a refresh, then Ctrl+C: the stop completes in order"
dir="$(scenario stuck "$tick_settings"$'\nAbDbPath=db')"
{ ticks 0 2; echo "hang refresh"; ticks 3 3; } > "$servers/replay.txt"
start_tickora "$dir"
wait_for 60 file_is "$dir/out/last_prices.csv" $'ACC:52.5\r\nSBI:0\r' || fail "last prices"
sleep 1  # the refresh of the last tick never returns
kill -INT "$pid"
started=$(date +%s%N)
finish 20
elapsed=$((($(date +%s%N) - started) / 1000000))
[ "$elapsed" -le 9000 ] || fail "the stop took $elapsed ms"
grep -q "Velquor Thread Stopped" "$dir/console.txt" || fail "no Velquor Thread Stopped"
grep -q "RTDClient Stopped" "$dir/console.txt" || fail "no RTDClient Stopped"
[ "$(tr -d '\r' < "$servers/broker-journal.txt" | tail -n 1)" = "SaveDatabase" ] || fail "no SaveDatabase at the end"
kill_peer tickora-servers.exe

echo "-- logoff: the end of the session stops Tickora in order"
dir="$(scenario end-session "$common"$'\nCSVFolderPath=out\\')"
printf '%s\n' "$replay_two_trades" > "$servers/replay.txt"
start_tickora "$dir"
wait_for 60 file_is "$dir/out/last_prices.csv" $'ACC:101.25\r\nSBI:250\r' || fail "last prices"
timeout 60 wineboot --end-session >/dev/null 2>&1 || true
finish 30
grep -q "Velquor Thread Stopped" "$dir/console.txt" || fail "no Velquor Thread Stopped: $(cat "$dir/console.txt")"
[ "$(tr -d '\r' < "$servers/broker-journal.txt" | tail -n 1)" = "SaveDatabase" ] || fail "the database was not saved"
grep -q "ServerTerminate" "$servers/replay-journal.txt" || fail "the server was not told"
end_rpcss

echo "-- the tickora.exe that registered the RTD interfaces moved away: another one heals the registration"
rm -f "$work/charting/tickora.exe"
dir="$(scenario moved "$common"$'\nCSVFolderPath=out\\')"
printf '%s\n' "$replay_two_trades" > "$servers/replay.txt"
start_tickora "$dir"
wait_for 60 file_is "$dir/out/last_prices.csv" $'ACC:101.25\r\nSBI:250\r' || fail "last prices: $(cat "$dir/console.txt")"
kill -INT "$pid"
finish

echo "all Windows whole-program tests passed"
