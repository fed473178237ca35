# Sourced by the scripts that need a virtual display. start_xvfb WORK NAME
# starts Xvfb on a free display number (Xvfb picks it and writes it to a
# file in WORK), sets xvfb_pid and exports DISPLAY; NAME prefixes errors.
start_xvfb() {
  local work=$1 name=$2
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" </dev/null >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  [ -s "$work/display" ] || { echo "$name: Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$(cat "$work/display")"
}
