# Shared by scripts that show the application beside the console simulator on a display of their
# own (the README screenshot, the CPU and memory benchmark): a private network namespace, Xvfb,
# the simulator with commands on a pipe, settings seeded with the simulator's console, the
# application. Source it from bash; every process started here is ended by show_cleanup.

show_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
show_build=${X32_BUILD_DIR:-$show_root/build/release}
show_app=$show_build/src/X32Fadermesh/x32-fadermesh
show_sim=$show_build/tools/x32sim/x32sim
show_seed=$show_build/tools/seed-settings/x32-seed-settings
show_pids=()
show_work=

# Re-runs the calling script inside a network namespace of its own whose only interface is an up
# loopback: the application and the simulator reach each other and nothing else.
show_enter_private_netns() {
  if [ -z "${X32_SHOW_IN_NETNS:-}" ]; then
    local flags=-n
    [ "$(id -u)" -eq 0 ] || flags=-rn
    X32_SHOW_IN_NETNS=1 exec unshare "$flags" bash -c 'ip link set lo up && exec "$0" "$@"' "$@"
  fi
}

show_cleanup() {
  local i
  for ((i = ${#show_pids[@]} - 1; i >= 0; i--)); do
    kill "${show_pids[i]}" 2>/dev/null || true
    wait "${show_pids[i]}" 2>/dev/null || true
  done
  show_pids=()
  [ -n "$show_work" ] && rm -rf "$show_work"
  show_work=
}

# show_start_display WIDTHxHEIGHT: an Xvfb display of that size; sets DISPLAY.
show_start_display() {
  show_work=$(mktemp -d)
  export XDG_RUNTIME_DIR=$show_work/runtime
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  # Without -noreset the server resets when its last client leaves, and refuses a program
  # started just then.
  Xvfb -displayfd 1 -screen 0 "${1}x24" -nolisten tcp -ac -noreset >"$show_work/display" 2>/dev/null &
  show_pids+=($!)
  local n
  for n in $(seq 100); do
    [ -s "$show_work/display" ] && break
    sleep 0.1
  done
  [ -s "$show_work/display" ] || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=:$(head -n 1 "$show_work/display")
}

# show_start_sim_on PORT [OPTIONS…]: a simulator on 127.0.0.1:PORT; commands go to it with
# show_sim_do_on PORT, and what it answers is in the file show_sim_out PORT names.
declare -A show_sim_fds
show_start_sim_on() {
  local port=$1
  shift
  mkfifo "$show_work/sim-$port-in"
  "$show_sim" --port "$port" "$@" <"$show_work/sim-$port-in" >"$(show_sim_out "$port")" 2>&1 &
  show_pids+=($!)
  local fd
  exec {fd}>"$show_work/sim-$port-in"
  show_sim_fds[$port]=$fd
  local n
  for n in $(seq 100); do
    grep -q '(UDP)' "$(show_sim_out "$port")" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "the simulator did not start: $(cat "$(show_sim_out "$port")")" >&2
  return 1
}

show_sim_do_on() {
  local port=$1
  shift
  printf '%s\n' "$*" >&"${show_sim_fds[$port]}"
}

show_sim_out() {
  echo "$show_work/sim-${1:-10023}-out"
}

# show_start_sim [OPTIONS…]: the simulator on 127.0.0.1:10023; commands go to it with show_sim_do.
show_start_sim() {
  show_start_sim_on 10023 "$@"
}

show_sim_do() {
  show_sim_do_on 10023 "$@"
}

# show_start_app [APP OPTIONS…]: the application with settings of its own that hold the
# consoles of show_consoles (x32-seed-settings arguments; by default the simulator's console),
# each with auto-connect on; sets show_app_pid.
show_consoles=("X32 Simulator@127.0.0.1:10023")
show_start_app() {
  export XDG_CONFIG_HOME=$show_work/config
  mkdir -p "$XDG_CONFIG_HOME"
  "$show_seed" "${show_consoles[@]}" >/dev/null
  QT_QPA_PLATFORM=xcb "$show_app" "$@" >"$show_work/app-out" 2>&1 &
  show_app_pid=$!
  show_pids+=($show_app_pid)
}

# The X window id of the application's visible main window, once it is mapped.
show_main_window() {
  local n id
  for n in $(seq 100); do
    id=$(timeout 5 xdotool search --onlyvisible --name '^X32 Fadermesh$' 2>/dev/null | head -n 1) || true
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  echo "the main window did not appear" >&2
  return 1
}
