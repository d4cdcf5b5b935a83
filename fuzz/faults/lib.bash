# Helpers the fault scripts share (sourced, not run by fuzz/faults/run).

# The child processes of pid, as the system lists them.
children_of() {
  cat "/proc/$1/task/$1/children" 2>/dev/null
}

# Milliseconds since some fixed point.
now_ms() {
  local t=${EPOCHREALTIME/[.,]/}
  echo $((t / 1000))
}

# Waits for the background job pid to end, at most limit_ms milliseconds,
# and sets ended_status to its status, or to "hang" when it did not end (it
# and the processes given after limit_ms are then killed); ended_after_ms to
# how long it took.
wait_at_most() {
  local pid=$1 limit_ms=$2
  shift 2
  local started
  started=$(now_ms)
  while kill -0 "$pid" 2>/dev/null && [ -e "/proc/$pid" ] &&
    [ "$(cut -d' ' -f3 "/proc/$pid/stat" 2>/dev/null)" != Z ]; do
    if [ $(($(now_ms) - started)) -ge "$limit_ms" ]; then
      ended_after_ms=$(($(now_ms) - started))
      kill -KILL "$pid" "$@" 2>/dev/null
      wait "$pid" 2>/dev/null
      ended_status=hang
      return
    fi
    sleep 0.005
  done
  ended_after_ms=$(($(now_ms) - started))
  wait "$pid"
  ended_status=$?
}

# The processes of the list that still exist.
still_there() {
  local pid left=()
  for pid in "$@"; do
    [ -e "/proc/$pid" ] && left+=("$pid")
  done
  echo "${left[@]}"
}

# A questionnaire folder in dir/q with the shipped questionnaires.
questionnaires_in() {
  mkdir -p "$1/q"
  cp "$(dirname "${BASH_SOURCE[0]}")/../../questionnaires/"*.cfg "$1/q/"
}
