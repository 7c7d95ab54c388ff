#!/usr/bin/env bash
# The export of the whole show (or a span) held to N processors (taskset), side by side in one
# run for each setting: wall time and its real-time factor, the processor time (user + sys, both
# from the first frame on, as the export reports them), the
# bound that processor time sets (show length / (processor time / N): the factor if every
# processor were busy with the export all along), and how the chosen processors spent the run:
# busy with the export, busy with other programs (a shared machine), or idle (the export's
# pipeline left them waiting). The machine's load is printed with each line.
# Usage: bench/export_cores.sh [BUILD_DIR] [CPUS...] [-- extra prismar options]
#   CPUS are taskset lists, default "0-4 5,6"; settings are the lines of SETTINGS below, or
#   EXPORT_SETTINGS (lines of "name|prismar options").
set -euo pipefail
build="${1:-$(dirname "$0")/../build}"
shift || true
sets=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do sets+=("$1"); shift; done
[ $# -gt 0 ] && shift
[ ${#sets[@]} -gt 0 ] || sets=("0-4" "5,6")
extra=("$@")
prismar="$build/prismar"
show="$build/show"
out="$(mktemp -d /tmp/prismar-export-cores-XXXXXX)"
trap 'rm -rf "$out"' EXIT
SETTINGS="${EXPORT_SETTINGS:-former default (ultrafast crf 20)|--preset ultrafast --crf 20
default (--quality share)|}"

# The busy and idle ticks of the processors in a taskset list.
ticks() {
  local list=$1 cpus=() part
  IFS=, read -ra parts <<<"$list"
  for part in "${parts[@]}"; do
    if [[ $part == *-* ]]; then cpus+=($(seq "${part%-*}" "${part#*-}")); else cpus+=("$part"); fi
  done
  local pat; pat=$(printf '^cpu%s |' "${cpus[@]}"); pat=${pat%|}
  grep -E "$pat" /proc/stat | awk '{busy += $2 + $3 + $4 + $7 + $8; idle += $5 + $6} END {print busy, idle}'
}
count() { local list=$1 n=0 part; IFS=, read -ra parts <<<"$list"
  for part in "${parts[@]}"; do if [[ $part == *-* ]]; then n=$((n + ${part#*-} - ${part%-*} + 1)); else n=$((n + 1)); fi; done
  echo $n; }
hz=$(getconf CLK_TCK)
echo "machine: $(nproc) processors"
printf '%-34s %5s %7s %7s %7s %7s %6s %6s %6s %7s  %s\n' setting cpus wall "x real" "cpu s" bound "ours%" "other%" "idle%" MB "load (1 5 15 min)"
while IFS='|' read -r name opts; do
  [ -n "$name" ] || continue
  for list in "${sets[@]}"; do
    n=$(count "$list")
    read -r b0 i0 < <(ticks "$list")
    # shellcheck disable=SC2086
    SDL_AUDIODRIVER=dummy /usr/bin/time -f "%U %S" -o "$out/time" taskset -c "$list" "$prismar" --data "$show" \
      --export "$out/v.mp4" $opts "${extra[@]}" > "$out/log" 2>&1 || { echo "$name on $list failed:"; cat "$out/log"; exit 1; }
    read -r b1 i1 < <(ticks "$list")
    # "N frames (M:S of show) in W s, ...; processor time C s (...)": from the first frame on
    line=$(grep "busy seconds" "$out/log")
    read -r user sys < "$out/time"  # the whole process, for the processors' shares
    wall=$(sed -E 's/.* in ([0-9.]+) s,.*/\1/' <<<"$line")
    cpu=$(sed -E 's/.*processor time ([0-9.]+) s.*/\1/' <<<"$line")
    show_s=$(sed -E 's/.*\(([0-9]+):([0-9.]+) of show\).*/\1 \2/' <<<"$line" | awk '{print $1 * 60 + $2}')
    awk -v name="$name" -v list="$list" -v n="$n" -v wall="$wall" -v cpu="$cpu" -v whole="$(echo "$user + $sys" | bc)" -v show="$show_s" \
        -v busy=$(((b1 - b0))) -v idle=$(((i1 - i0))) -v hz="$hz" -v mb="$(stat -c %s "$out/v.mp4")" \
        -v load="$(cut -d' ' -f1-3 /proc/loadavg)" 'BEGIN {
      total = (busy + idle) / hz; ours = whole / total * 100;
      other = busy / hz / total * 100 - ours; if (other < 0) other = 0;
      printf "%-34s %5s %7.1f %7.2f %7.1f %7.2f %6.0f %6.0f %6.0f %7.1f  %s\n", name, list, wall, show / wall, cpu,
             show / (cpu / n), ours, other, idle / hz / total * 100, mb / 1e6, load }'
  done
done <<<"$SETTINGS"
