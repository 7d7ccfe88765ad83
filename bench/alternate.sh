# Timing helpers the download benchmarks share; sourced, after setting $work (a scratch folder)
# and $runs (runs of each command).
# mb MEGABYTES: bytes, scaled by $scale.
mb() { awk -v s="$scale" -v m="$1" 'BEGIN { printf "%d", s * m * 1000000 }'; }
# Seconds one command takes (its output discarded).
timed() {
  /usr/bin/time -f "%e" -o "$work/t" sh -c "$1" >/dev/null 2>&1
  tail -n 1 "$work/t"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# alternate NAME PREPARE_A A PREPARE_B B: runs A and B in turn, each after its (untimed)
# preparation, and keeps the median seconds of each in $work/NAME.a and $work/NAME.b.
alternate() {
  : >"$work/$1.as"
  : >"$work/$1.bs"
  i=0
  while [ $i -lt "$runs" ]; do
    sh -c "$2"
    timed "$3" >>"$work/$1.as"
    sh -c "$4"
    timed "$5" >>"$work/$1.bs"
    i=$((i + 1))
  done
  median <"$work/$1.as" >"$work/$1.a"
  median <"$work/$1.bs" >"$work/$1.b"
}
