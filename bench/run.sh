#!/bin/bash
# SPDX-License-Identifier: BSD-2-Clause
# Measures what dovik costs a user, in both loop modes, side by side with xload, xosview, conky, a bare 10 ms sleep loop and a bare 1 Hz counter read.
#
# Usage: bench/run.sh [--quick]
#
# Installs what it needs from Debian, builds the program and the bench
# programs in build-bench/ (BUILD_DIR overrides), then
#   0. the rounds: every program at once, each on a private Xvfb of its own,
#      in 3 rounds of 60 s; CPU time and wake-ups as ratios to the 10 ms sleep
#      floor of the same round (bench/rounds.sh), with the ways of sleeping a
#      10 ms tick can take measured bare beside the program, and -wait and
#      the X servers' work as ratios to xload and to the read floor (a
#      timerfd that wakes once a second and a fresh read of /proc/stat),
#      beside the bare ways of changing a tile's pixels (bench/draw_ways.c)
#      and what each makes its X server do;
#   0b. the same rounds on a machine in use: bench/duty_load keeps one core
#      busy every other second, so that the monitors' pictures change at
#      every update, and the programs settle 50 s first, so that the
#      history is full of changing columns; -wait beside the read floor
#      with a held descriptor (open once, pread at each wake-up), and -sni
#      on a private bus with a bare host (bench/sni_host), the bus daemon's
#      CPU in the place of the X server's;
# and, one program at a time and each on a private Xvfb of its own:
#   1. the side-by-side run: CPU time, wake-ups, system calls, RSS and PSS,
#      the X server's CPU time and the time to the first map;
#   2. dovik's anatomy: system calls per idle tick and per update (strace),
#      X requests, round trips and allocations after set-up (a counting
#      preload on the unchanged binary);
#   3. instructions per update and per idle tick (callgrind), and time per
#      update and per idle tick (Google Benchmark), for counter files of 1 to
#      1024 CPUs, -samples 1 to 100000, -history 1 and 1000, and -size 16 to
#      256 with the cost of a resize;
#   4. how soon dovik acts, in both loop modes: clicks by XTest to the start
#      of the -exe command, and the moments the tile changes after the second
#      boundaries, from its pixels (bench/reaction.c).
# --quick shortens every window, for a smoke run; its figures are rough.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

quick=0
case "${1:-}" in
	--quick) quick=1 ;;
	"") ;;
	*) echo "usage: $0 [--quick]" >&2; exit 2 ;;
esac
if [ "$quick" = 1 ]; then
	warmup=1 window=5 strace_window=2 trace_window=2 count_window=3 iterations=20 min_time=0.01
	rounds=1 round_window=10 clicks=10 moment_window=5
else
	warmup=5 window=60 strace_window=20 trace_window=5 count_window=20 iterations=200 min_time=0.5
	rounds=3 round_window=60 clicks=60 moment_window=30
fi
build=${BUILD_DIR:-$root/build-bench}

# --- what the run needs -----------------------------------------------------

install_missing() {
	local missing="" package
	for package in "$@"; do
		dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
			missing="$missing $package"
	done
	[ -z "$missing" ] && return 0
	local sudo=""
	[ "$(id -u)" -eq 0 ] || sudo=sudo
	echo "Installing:$missing"
	$sudo apt-get update -qq
	DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing >/dev/null
}

install_missing g++ gcc cmake make pkg-config libx11-dev libxpm-dev libxtst-dev libbenchmark-dev bc \
	xvfb xauth x11-utils x11-apps xosview conky-std strace valgrind linux-perf procps util-linux libdbus-1-dev dbus-daemon

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DDOVIK_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target dovik dovik_update_bench dovik_count dovik_first_map >/dev/null
cc -O2 -Wall -o "$build/bench/sleep_floor" "$root/bench/sleep_floor.c"
cc -O2 -Wall -o "$build/bench/read_floor" "$root/bench/read_floor.c"
cc -O2 -Wall -o "$build/bench/duty_load" "$root/bench/duty_load.c"
cc -O2 -Wall -o "$build/bench/sni_host" "$root/bench/sni_host.c" $(pkg-config --cflags --libs dbus-1)
cc -O2 -Wall -o "$build/bench/xpending_floor" "$root/bench/xpending_floor.c" -lX11
cc -O2 -Wall -o "$build/bench/tick_floor" "$root/bench/tick_floor.c" -lX11
cc -O2 -Wall -o "$build/bench/reaction" "$root/bench/reaction.c" -lX11 -lXtst
cc -O2 -Wall -o "$build/bench/draw_ways" "$root/bench/draw_ways.c" -lX11

work=$(mktemp -d "${TMPDIR:-/tmp}/dovik-bench.XXXXXX")
# Programs run as a user would run them: as root, the bench runs them as
# nobody, from copies in the work directory that nobody can reach.
run_as=()
if [ "$(id -u)" -eq 0 ]; then
	run_as=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
	chmod 1777 "$work"
fi
mkdir "$work/bin"
cp "$build/dovik" "$build/bench/dovik_first_map" "$build/bench/dovik_update_bench" \
	"$build/bench/libdovik_count.so" "$build/bench/sleep_floor" "$build/bench/read_floor" "$build/bench/duty_load" "$build/bench/sni_host" \
	"$build/bench/xpending_floor" \
	"$build/bench/tick_floor" "$build/bench/reaction" "$build/bench/draw_ways" "$work/bin/"
chmod 755 "$work/bin" "$work/bin"/*
dovik=$work/bin/dovik
first_map=$work/bin/dovik_first_map
update_bench=$work/bin/dovik_update_bench
preload=$work/bin/libdovik_count.so
floor=$work/bin/sleep_floor
read_floor=$work/bin/read_floor
duty_load=$work/bin/duty_load
sni_host=$work/bin/sni_host
draw_ways=$work/bin/draw_ways
xpending_floor=$work/bin/xpending_floor
tick_floor=$work/bin/tick_floor
reaction=$work/bin/reaction
conky_conf=$work/bin/conky-cpu.conf
cp "$root/bench/conky-cpu.conf" "$conky_conf"
chmod 644 "$conky_conf"
xvfb_pid=""
program_pid=""

stop_program() {
	if [ -n "$program_pid" ]; then
		kill "$program_pid" 2>/dev/null || true
		wait "$program_pid" 2>/dev/null || true
		# Not our child when the launcher started it: wait until it is gone.
		for _ in $(seq 50); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
		kill -9 "$program_pid" 2>/dev/null || true
		program_pid=""
	fi
}

stop_xvfb() {
	if [ -n "$xvfb_pid" ]; then
		kill "$xvfb_pid" 2>/dev/null || true
		wait "$xvfb_pid" 2>/dev/null || true
		xvfb_pid=""
	fi
}

cleanup() {
	stop_program
	stop_xvfb
	rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 129' HUP INT TERM

# A private X server for one measurement; sets DISPLAY and xvfb_pid.
start_xvfb() {
	rm -f "$work/displayfd"
	mkfifo "$work/displayfd"
	Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 640x480x24 3>"$work/displayfd" >"$work/xvfb.log" 2>&1 &
	xvfb_pid=$!
	local number
	number=$(timeout 30 head -n 1 "$work/displayfd" || true)
	if [ -z "$number" ]; then
		echo "Xvfb did not start:" >&2
		cat "$work/xvfb.log" >&2
		exit 1
	fi
	export DISPLAY=":$number"
}

# --- reading /proc ----------------------------------------------------------

# Nanoseconds on the CPU, summed over the threads of a process.
cpu_ns() {
	cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ sum += $1 } END { printf "%.0f\n", sum }'
}

# Context switches, voluntary and not, summed over the threads.
switches() {
	cat /proc/"$1"/task/*/status 2>/dev/null |
		awk '/^(voluntary|nonvoluntary)_ctxt_switches:/ { sum += $2 } END { printf "%.0f\n", sum }'
}

smaps_kb() {
	awk -v key="$2:" '$1 == key { print $2 }' /proc/"$1"/smaps_rollup
}

now_s() { date +%s.%N; }

# "name calls/s, ..." from strace -c output over a window of $2 seconds.
strace_rates() {
	awk -v seconds="$2" '
		/^-/ || /^% time/ || /total$/ { next }
		NF >= 5 { calls = $4; name = $NF; rate[name] = calls / seconds; order[++n] = name }
		END {
			# most frequent first
			for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++)
				if (rate[order[j]] > rate[order[i]]) { t = order[i]; order[i] = order[j]; order[j] = t }
			total = 0
			for (i = 1; i <= n; i++) total += rate[order[i]]
			printf "%.1f/s:", total
			for (i = 1; i <= n && i <= 6; i++) printf " %s %.1f", order[i], rate[order[i]]
			if (n > 6) printf " ..."
			printf "\n"
		}' "$1"
}

# --- 0. the rounds -----------------------------------------------------------

xosview_command="xosview +cpu -cpus -load -mem -swap -battery -gfx -wireless -net -page -disk -int -irqrate -lmstemp -coretemp -acpitemp -xrm xosview*cpuPriority:10"
echo "The rounds: $rounds of ${round_window} s, every program at once, each on its own Xvfb."
echo "Load on the machine before the rounds: $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 min), $(nproc) CPUs"
ROUNDS_RATIOS="cpu|dovik (defaults)|floor: usleep(10000) loop
cpu|dovik -wait -u 1|xload -update 1
cpu|dovik -wait -u 1|read floor: 1/s timerfd + /proc/stat
xserver|dovik -wait -u 1|xload -update 1
xserver|dovik (defaults)|xload -update 1
xserver|draw: one pixel|xload -update 1
xserver|draw: 48 x 48 pixels sent|xload -update 1
xserver|draw: the server scrolls the window|xload -update 1
xserver|draw: pixmap scrolled, filled, copied|xload -update 1" \
"$root/bench/rounds.sh" "$rounds" "$round_window" "$work" "${run_as[@]}" :: \
	"floor: usleep(10000) loop=-$floor" \
	"read floor: 1/s timerfd + /proc/stat=-$read_floor" \
	"held read floor: 1/s timerfd + pread=-$read_floor held" \
	"floor + 1 non-blocking recv=-$floor look" \
	"the old tick: usleep + XPending=$xpending_floor" \
	"sleep candidate: poll() 10 ms=$tick_floor poll" \
	"sleep candidate: epoll_wait() 10 ms=$tick_floor epoll" \
	"sleep candidate: SIGIO sigtimedwait=$tick_floor sigio" \
	"dovik (defaults)=$dovik" \
	"dovik -wait -u 1=$dovik -wait -u 1" \
	"dovik -wait -u 5=$dovik -wait -u 5" \
	"dovik -size 16=$dovik -size 16" \
	"dovik -size 24=$dovik -size 24" \
	"dovik -size 128=$dovik -size 128" \
	"dovik -size 256=$dovik -size 256" \
	"xload -update 1=xload -update 1" \
	"xosview (CPU meter, 1/s)=$xosview_command" \
	"conky (CPU only, 1/s)=conky -c $conky_conf" \
	"draw: one pixel=$draw_ways tiny" \
	"draw: 48 x 48 pixels sent=$draw_ways put 48 48" \
	"draw: the server scrolls the window=$draw_ways scroll" \
	"draw: pixmap scrolled, filled, copied=$draw_ways pixmap" | tee "$work/rounds_table.txt"
echo "Load on the machine after the rounds: $(cut -d' ' -f1-3 /proc/loadavg)"
echo

# The goals below read the idle rounds' summary, which the busy rounds would overwrite.
cp "$work/rounds_summary.tsv" "$work/idle_rounds_summary.tsv"
echo "The rounds on a machine in use: one core busy every other second (bench/duty_load), 50 s to settle, $rounds of ${round_window} s."
echo "Load on the machine before the rounds: $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 min), $(nproc) CPUs"
ROUNDS_LOAD=$duty_load ROUNDS_SNI_HOST=$sni_host ROUNDS_SETTLE=$((quick ? 5 : 50)) \
ROUNDS_RATIOS="cpu|dovik -wait -u 1|held read floor: 1/s timerfd + pread
cpu|dovik -sni -wait -u 1|held read floor: 1/s timerfd + pread
cpu|dovik -wait -u 1|read floor: 1/s timerfd + /proc/stat
cpu|dovik -wait -u 1|xload -update 1
xserver|dovik -wait -u 1|xload -update 1
cpu|xload -update 1|held read floor: 1/s timerfd + pread
cpu|dovik (defaults)|floor: usleep(10000) loop
xserver|dovik (defaults)|xload -update 1" \
"$root/bench/rounds.sh" "$rounds" "$round_window" "$work" "${run_as[@]}" :: \
	"held read floor: 1/s timerfd + pread=-$read_floor held" \
	"read floor: 1/s timerfd + /proc/stat=-$read_floor" \
	"floor: usleep(10000) loop=-$floor" \
	"dovik (defaults)=$dovik" \
	"dovik -wait -u 1=$dovik -wait -u 1" \
	"dovik -sni -wait -u 1=@$dovik -sni -wait -u 1" \
	"xload -update 1=xload -update 1" | tee "$work/busy_rounds_table.txt"
mv "$work/rounds_summary.tsv" "$work/busy_rounds_summary.tsv"
cp "$work/idle_rounds_summary.tsv" "$work/rounds_summary.tsv"
echo "Load on the machine after the rounds: $(cut -d' ' -f1-3 /proc/loadavg)"
echo

# --- 1. side by side --------------------------------------------------------

declare -a names commands
names+=("floor: usleep(10000) loop");  commands+=("-$floor")
names+=("floor + 1 non-blocking recv"); commands+=("-$floor look")
names+=("floor + XPending (bare Xlib)"); commands+=("$xpending_floor")
names+=("dovik (defaults)");           commands+=("$dovik")
names+=("dovik -u 1 -history 1 -samples 1"); commands+=("$dovik -u 1 -history 1 -samples 1")
names+=("dovik -wait -u 1");           commands+=("$dovik -wait -u 1")
names+=("dovik -wait -u 5");           commands+=("$dovik -wait -u 5")
names+=("xload -update 1");            commands+=("xload -update 1")
names+=("xosview (CPU meter, 1/s)");   commands+=("$xosview_command")
names+=("conky (CPU only, 1/s)");      commands+=("conky -c $conky_conf")

results=$work/results.txt
: >"$results"
echo "Side by side: ${warmup} s warm-up, ${window} s measured, strace -c over ${strace_window} s; one program at a time."
for i in "${!names[@]}"; do
	name=${names[$i]}
	command=${commands[$i]}
	start_xvfb
	if [ "${command:0:1}" = "-" ]; then
		# No window: started directly.
		"${run_as[@]}" ${command:1} &
		program_pid=$!
		map_ms="-"
	else
		read -r program_pid map_ms < <("$first_map" 20000 "$work/program.log" "${run_as[@]}" $command)
	fi
	sleep "$warmup"
	c0=$(cpu_ns "$program_pid"); w0=$(switches "$program_pid"); x0=$(cpu_ns "$xvfb_pid"); t0=$(now_s)
	sleep "$window"
	c1=$(cpu_ns "$program_pid"); w1=$(switches "$program_pid"); x1=$(cpu_ns "$xvfb_pid"); t1=$(now_s)
	rss=$(smaps_kb "$program_pid" Rss); pss=$(smaps_kb "$program_pid" Pss)
	timeout -s INT "$strace_window" strace -c -f -q -o "$work/strace.txt" -p "$program_pid" 2>/dev/null || true
	calls=$(strace_rates "$work/strace.txt" "$strace_window")
	stop_program
	stop_xvfb
	awk -v name="$name" -v c="$((c1 - c0))" -v w="$((w1 - w0))" -v x="$((x1 - x0))" -v t0="$t0" -v t1="$t1" \
		-v rss="$rss" -v pss="$pss" -v map="$map_ms" -v calls="$calls" 'BEGIN {
			s = t1 - t0
			printf "%s\t%.1f\t%.1f\t%.1f\t%s\t%s\t%s\t%s\n", name, c / 1e6 / s * 60, w / s, x / 1e6 / s * 60, rss, pss, map, calls
		}' >>"$results"
	echo "  done: $name"
done

echo
echo "== Side by side (per minute of steady state; the X server's time is that of each program's own Xvfb) =="
awk -F'\t' '
	BEGIN { printf "%-34s %10s %9s %10s %7s %7s %9s  %s\n", "program", "CPU ms/min", "wakeups/s", "Xvfb ms/min", "RSS kB", "PSS kB", "map ms", "system calls (strace -c)" }
	{ printf "%-34s %10.1f %9.1f %10.1f %7s %7s %9s  %s\n", $1, $2, $3, $4, $5, $6, $7, $8 }' "$results"

# --- 2. dovik's anatomy -----------------------------------------------------

echo
for options in "" "-wait -u 1"; do
echo "== dovik ${options:-(defaults)} per tick: system calls (strace over ${trace_window} s; a tick ends with its sleep) =="
start_xvfb
"${run_as[@]}" "$dovik" $options >/dev/null 2>&1 &
program_pid=$!
sleep "$warmup"
timeout -s INT "$trace_window" strace -qq -o "$work/trace.txt" -p "$program_pid" 2>/dev/null || true
stop_program
stop_xvfb
# The sleeps: sigtimedwait for SIGIO (defaults), epoll_wait (-wait; poll()
# beside the clock timer where epoll can't be had), nanosleep for the rest of
# 10 ms after input. xcb's own poll(), before a write, has one descriptor and
# no timeout.
awk '
	{ line = $0; sub(/^[0-9]+ +/, "", line); call = line; sub(/\(.*/, "", call) }
	call == "" || call ~ /^</ || call ~ /resumed>/ { next }
	{ calls = calls " " call; if (call == "openat" || call == "open") update = 1 }
	call == "rt_sigtimedwait" || call == "epoll_wait" || call == "clock_nanosleep" || call == "nanosleep" || (call == "poll" && line !~ /\], 1, -1\)/) {
		if (update) { u++; ucalls[calls]++; un += split(calls, parts, " ") } else { t++; tcalls[calls]++; tn += split(calls, parts, " ") }
		calls = ""; update = 0
	}
	END {
		printf "idle ticks: %d, %.2f calls each; sequences:\n", t, t ? tn / t : 0
		for (s in tcalls) printf "  %5d x%s\n", tcalls[s], s
		printf "update ticks: %d, %.2f calls each; sequences:\n", u, u ? un / u : 0
		for (s in ucalls) printf "  %5d x%s\n", ucalls[s], s
	}' "$work/trace.txt"
echo
done

echo
echo "== dovik after set-up and its first 10 ticks, unchanged binary with a counting preload, ${count_window} s each =="
echo "(the first ticks read the event with which the set-up ends, into one buffer of Xlib's and one of xcb's)"
for options in "" "-u 1 -history 1 -samples 1" "-wait"; do
	start_xvfb
	rm -f "$work/counts.bin"
	DOVIK_COUNT_SKIP=10 DOVIK_COUNT_FILE=$work/counts.bin LD_PRELOAD=$preload "${run_as[@]}" "$dovik" $options >/dev/null 2>&1 &
	program_pid=$!
	sleep "$count_window"
	read -r ticks opens allocations round_trips waits flushes requests _ < <(od -An -t u8 -w64 "$work/counts.bin")
	stop_program
	stop_xvfb
	awk -v o="${options:-defaults}" -v t="$ticks" -v u="$opens" -v a="$allocations" -v r="$round_trips" \
		-v w="$waits" -v f="$flushes" -v q="$requests" 'BEGIN {
		printf "dovik %s: %d ticks, %d updates (counter-file opens); per update: %.2f requests, %.2f flushes, %.2f round trips, %.2f blocking waits, %.2f allocations\n",
			o, t, u, u ? q / u : 0, u ? f / u : 0, u ? r / u : 0, u ? w / u : 0, u ? a / u : 0
	}'
done

# --- 3. per update, per idle tick, and how it grows --------------------------

echo
echo "== Exact counts per update and per idle tick (the program's tick driven ${iterations} times per case) =="
start_xvfb
"${run_as[@]}" "$update_bench" --counts "$iterations" || true
stop_xvfb

echo
echo "== Instructions per update and per idle tick (callgrind, ${iterations} of each per case) =="
start_xvfb
(cd "$work" && "${run_as[@]}" valgrind --tool=callgrind --collect-atstart=no --compress-strings=no --compress-pos=no \
	--callgrind-out-file="$work/cg.out" \
	"$update_bench" --instructions "$iterations" >/dev/null 2>"$work/valgrind.log") || {
	echo "callgrind failed:"; tail -20 "$work/valgrind.log"
}
stop_xvfb
for dump in "$work"/cg.out*; do
	awk '/^desc: Trigger: Client Request: / { kind = $5; name = $6; n = $7 }
	     /^(summary|totals): / { ir = $2 }
	     END { if (kind != "") printf "%s\t%s\t%.0f\n", name, kind, ir / n }' "$dump"
done | awk -F'\t' '
	{ cost[$1, $2] = $3; if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1 } }
	END {
		printf "%-38s %14s %14s\n", "case", "instr/update", "instr/idle tick"
		for (i = 1; i <= n; i++) printf "%-38s %14d %14d\n", order[i], cost[order[i], "update"], cost[order[i], "idle"]
	}' | tee "$work/instructions.txt"

echo
echo "== Where an update's instructions go (self cost, callgrind, the cheapest and the dearest case) =="
for case in defaults,/proc/stat 1024cpus,-cpu5; do
	start_xvfb
	(cd "$work" && "${run_as[@]}" valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$work/profile.out" \
		"$update_bench" --instructions "$iterations" "$case" >/dev/null 2>>"$work/valgrind.log") || true
	stop_xvfb
	dump=$(grep -l "Client Request: update" "$work"/profile.out.* 2>/dev/null | head -n 1 || true)
	if [ -n "$dump" ]; then
		echo "-- $case, $iterations updates --"
		# head leaves once it has its lines, and the pipe's writers then end by
		# SIGPIPE, which pipefail would take for a failure of the run.
		callgrind_annotate "$dump" 2>/dev/null | awk '/^-+$/ { rule++; next } rule >= 3 && NF > 0' | head -n 8 || true
	fi
	rm -f "$work"/profile.out*
done

echo
echo "== Time per update and per idle tick (Google Benchmark; client side, the server's work is in the table above) =="
start_xvfb
"${run_as[@]}" "$update_bench" --benchmark_min_time="$min_time" 2>/dev/null | tee "$work/benchmark.txt"
stop_xvfb

# --- 4. how soon dovik acts ----------------------------------------------------

echo
echo "== Click to command and the tile's changes, by mode (${clicks} XTest clicks 50-250 ms apart; pixels watched every ms for ${moment_window} s) =="
for options in "" "-wait"; do
	start_xvfb
	stamps=$work/stamps${options}
	: >"$stamps"
	chmod 666 "$stamps"
	"${run_as[@]}" "$dovik" $options -exe "date +%s%N >> $stamps" >/dev/null 2>&1 &
	program_pid=$!
	sleep 2
	echo "-- dovik ${options:-(defaults)}"
	"$reaction" clicks "$clicks" "$stamps" | tee "$work/clicks${options}.txt"
	"$reaction" moments "$moment_window" | tee "$work/moments${options}.txt"
	stop_program
	stop_xvfb
done

# --- the goals, as ratios from this run ---------------------------------------

echo
echo "== Goals (ratios from this run) =="
field() { awk -F'\t' -v name="$1" -v column="$2" '$1 == name { print $column }' "$results"; }
instructions() { awk -v name="$1" -v column="$2" '$1 == name { print $column }' "$work/instructions.txt"; }
micros() { awk -v name="$1" '$1 == name { print $4 }' "$work/benchmark.txt"; }
awk -v floor="$(field "floor: usleep(10000) loop" 2)" -v dovik="$(field "dovik (defaults)" 2)" \
	-v minimal="$(field "dovik -u 1 -history 1 -samples 1" 2)" \
	-v look="$(field "floor + 1 non-blocking recv" 2)" -v xpending="$(field "floor + XPending (bare Xlib)" 2)" \
	-v rss="$(field "dovik (defaults)" 5)" -v xload_rss="$(field "xload -update 1" 5)" \
	-v map="$(field "dovik (defaults)" 7)" -v xosview_map="$(field "xosview (CPU meter, 1/s)" 7)" \
	-v s1="$(instructions 16cpus,-samples1 2)" -v s60="$(instructions 16cpus,-samples60 2)" \
	-v s100k="$(instructions 16cpus,-samples100000 2)" \
	-v h1="$(instructions 16cpus,-history1 2)" -v h1000="$(instructions 16cpus,-history1000 2)" \
	-v c256="$(instructions 256cpus,-cpu5 2)" -v c1024="$(instructions 1024cpus,-cpu5 2)" \
	-v t1024="$(micros update/1024cpus,-cpu5)" -v t1024all="$(micros update/1024cpus)" '
	function verdict(ok) { return ok ? "met" : "NOT met" }
	BEGIN {
		printf "One at a time (noisy; the rounds below decide): CPU per minute, dovik / floor: %.2fx (defaults), %.2fx (-u 1 -history 1 -samples 1); goal <= 1.1x: %s\n",
			dovik / floor, minimal / floor, verdict(dovik / floor <= 1.1)
		printf "  for scale: sleep + one non-blocking recv / floor: %.2fx; bare Xlib XPending loop / floor: %.2fx; dovik / bare XPending loop: %.2fx\n",
			look / floor, xpending / floor, dovik / xpending
		printf "Update instructions, -samples 100000 / -samples 1: %.3fx, -samples 60 / 1: %.3fx (goal: independent)\n", s100k / s1, s60 / s1
		printf "Update instructions, -history 1000 / -history 1: %.3fx (goal: independent; 1000 draws a column 1 update in 1000)\n", h1000 / h1
		printf "Update instructions with -cpu, 1024 CPUs / 256 CPUs: %.2fx (4x is linear; goal: at most linear): %s\n",
			c1024 / c256, verdict(c1024 / c256 <= 4.4)
		printf "Update time on 1024 CPUs: %.2f us with -cpu 5, %.2f us for all CPUs; goal < 20 us: %s\n",
			t1024, t1024all, verdict(t1024 < 20 && t1024all < 20)
		printf "RSS, dovik / xload: %.2fx; goal <= 1: %s\n", rss / xload_rss, verdict(rss <= xload_rss)
		printf "Time to first map, dovik / xosview: %.2fx; goal <= 1: %s\n", map / xosview_map, verdict(map <= xosview_map)
	}'
rounds_field() { awk -F'\t' -v name="$1" -v column="$2" '$1 == name { print $column }' "$work/rounds_summary.tsv"; }
# The median of a ratio that ROUNDS_RATIOS asked for, by its printed label.
rounds_ratio() { awk -F'\t' -v label="$1" '$1 == "ratio" && $2 == label { print $3 }' "$work/rounds_summary.tsv"; }
median_of() { awk -v what="$2" 'index($0, what ":") == 1 { for (i = 1; i <= NF; i++) if ($i == "median") print $(i + 1) }' "$1"; }
max_of() { awk -v what="$2" 'index($0, what ":") == 1 { for (i = 1; i <= NF; i++) if ($i == "max") print $(i + 1) }' "$1"; }
awk -v ratio="$(rounds_field "dovik (defaults)" 4)" -v wakes="$(rounds_field "dovik (defaults)" 3)" \
	-v w1_wakes="$(rounds_field "dovik -wait -u 1" 3)" -v w1_cpu="$(rounds_field "dovik -wait -u 1" 2)" \
	-v w5_wakes="$(rounds_field "dovik -wait -u 5" 3)" -v xload_cpu="$(rounds_field "xload -update 1" 2)" \
	-v w1_read="$(rounds_ratio "CPU of dovik -wait -u 1 ÷ read floor: 1/s timerfd + /proc/stat")" \
	-v w1_server="$(rounds_ratio "X server CPU for dovik -wait -u 1 ÷ for xload -update 1")" \
	-v click="$(median_of "$work/clicks.txt" "click to the command's stamp")" \
	-v click_wait="$(median_of "$work/clicks-wait.txt" "click to the command's stamp")" \
	-v moment="$(max_of "$work/moments.txt" "tile change after the second boundary")" \
	-v moment_wait="$(max_of "$work/moments-wait.txt" "tile change after the second boundary")" '
	function verdict(ok) { return ok ? "met" : "NOT met" }
	BEGIN {
		printf "Rounds, median ratio to the floor of the same round: dovik (defaults) %.2fx at %.1f wake-ups/s; goal <= 1.10x: %s\n",
			ratio, wakes, verdict(ratio <= 1.10)
		printf "dovik -wait -u 1: %.2f wake-ups/s (goal <= 1.2: %s), %.1f CPU ms/min against xload'"'"'s %.1f (goal <=: %s)\n",
			w1_wakes, verdict(w1_wakes <= 1.2), w1_cpu, xload_cpu, verdict(w1_cpu <= xload_cpu)
		printf "dovik -wait -u 1 ÷ the read floor, median of the rounds: %.2fx; goal <= 1.30x: %s\n",
			w1_read, verdict(w1_read <= 1.30)
		printf "X server CPU for dovik -wait -u 1 ÷ for xload, median of the rounds: %.2fx; goal <= 1: %s\n",
			w1_server, verdict(w1_server <= 1)
		printf "dovik -wait -u 5: %.2f wake-ups/s; goal <= 0.3: %s\n", w5_wakes, verdict(w5_wakes <= 0.3)
		printf "Click to command, median: %.2f ms with -wait, %.2f ms without; goal -wait <= default: %s\n",
			click_wait, click, verdict(click_wait <= click)
		printf "Tile changes after the second boundary, at most: %.1f ms (defaults), %.1f ms (-wait); goal <= 15 ms: %s\n",
			moment, moment_wait, verdict(moment <= 15 && moment_wait <= 15)
	}'
busy_ratio() { awk -F'\t' -v label="$1" '$1 == "ratio" && $2 == label { print $3 }' "$work/busy_rounds_summary.tsv"; }
awk -v held="$(busy_ratio "CPU of dovik -wait -u 1 ÷ held read floor: 1/s timerfd + pread")" \
	-v server="$(busy_ratio "X server CPU for dovik -wait -u 1 ÷ for xload -update 1")" \
	-v wakes="$(awk -F'\t' '$1 == "dovik -wait -u 1" { print $3 }' "$work/busy_rounds_summary.tsv")" '
	function verdict(ok) { return ok ? "met" : "NOT met" }
	BEGIN {
		printf "On a machine in use: dovik -wait -u 1 ÷ the held read floor, median of the rounds: %.2fx; goal <= 1.30x: %s\n",
			held, verdict(held <= 1.30)
		printf "On a machine in use: X server CPU for dovik -wait -u 1 ÷ for xload: %.2fx; goal <= 1: %s; %.2f wake-ups/s (goal <= 1.2: %s)\n",
			server, verdict(server <= 1), wakes, verdict(wakes <= 1.2)
	}'
echo "(per idle tick, per update syscalls, round trips and allocations: the sections above)"
echo
echo "Machine: $(lscpu | awk -F': *' '/^Model name/ { print $2 }'), $(nproc) CPUs, kernel $(uname -r)"
