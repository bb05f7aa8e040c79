#!/bin/sh
# Installs what a fresh Debian machine lacks, then builds the benchmark and
# runs it a few seconds ("bench"), or builds everything and runs the whole
# test suite ("test").
set -eu
cd "$(dirname "$0")/.."

packages="cmake g++ make pkg-config libsdl1.2-dev libsdl1.2-compat libx11-dev libgtest-dev libcli11-dev nlohmann-json3-dev libfmt-dev libssl-dev libsqlite3-dev libpng-dev libdw-dev gnuplot-nox xvfb xdotool x11-apps imagemagick man-db dpkg-dev file lintian bash-completion clang-format chromium valgrind linux-perf parallel circuslinux"

install_missing() {
    missing=""
    for package in $packages; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
            missing="$missing $package"
    done
    [ -z "$missing" ] && return 0
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q $missing
}

# SPRITEBENCH_WERROR=ON in the environment (CI sets it) makes warnings errors.
# Arguments go to the build, such as the target to build alone.
build() {
    cmake -S . -B build ${SPRITEBENCH_WERROR:+-DSPRITEBENCH_WERROR=$SPRITEBENCH_WERROR}
    cmake --build build -j "$(nproc)" "$@"
}

# The whole suite, then every skipped test with its reason: ctest shows a
# skipped test's output nowhere, so it is read from ctest's JUnit file
# (GoogleTest's message after "Skipped", or all a test wrote).
run_tests() {
    junit="$PWD/build/ctest-junit.xml"
    rm -f "$junit"
    status=0
    ctest --test-dir build --output-on-failure --output-junit "$junit" || status=$?
    [ -f "$junit" ] && awk '
        function text(line) {
            gsub(/&lt;/, "<", line); gsub(/&gt;/, ">", line); gsub(/&quot;/, "\"", line)
            gsub(/&apos;/, "'"'"'", line); gsub(/&amp;/, "\\&", line)
            return line
        }
        function report(    i, from, to, reason) {
            from = 1; to = count
            for (i = 1; i <= count; i++)
                if (lines[i] ~ /: Skipped$/) { from = i + 1; break }
            for (i = from; i <= count; i++)
                if (lines[i] ~ /^\[  SKIPPED \]/) { to = i - 1; break }
            reason = ""
            for (i = from; i <= to; i++)
                if (lines[i] != "") reason = reason (reason == "" ? "" : " ") lines[i]
            print "Skipped " name ": " (reason == "" ? "(no reason given)" : reason)
        }
        /<testcase / {
            name = $0; sub(/^.*<testcase name="/, "", name); sub(/".*$/, "", name); name = text(name)
            skipped = $0 ~ /status="notrun"/; inside = 0; count = 0
            if (skipped && $0 ~ /\/>[ \t]*$/) report()
        }
        skipped && /<system-out>/ { inside = 1; sub(/^.*<system-out>/, "") }
        inside {
            line = $0; ended = sub(/<\/system-out>.*$/, "", line)
            lines[++count] = text(line)
            if (ended) { inside = 0; report() }
        }
    ' "$junit"
    return "$status"
}

# A run of a few seconds: in a window when there is a display, otherwise on
# SDL's dummy driver; either way it is ended with SIGTERM, which SDL turns
# into a quit request, so the run still reports its frame rate. The program
# writes its report to stdout.txt and its errors to stderr.txt, which are
# shown afterwards.
bench() {
    seconds="${SECONDS_TO_RUN:-5}"
    [ -n "${DISPLAY:-}" ] || export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-dummy}"
    cd build
    ./spritebench "$@" &
    pid=$!
    sleep "$seconds"
    kill -TERM "$pid" 2>/dev/null || true
    status=0
    wait "$pid" || status=$?
    for file in stdout.txt stderr.txt; do
        [ -f "$file" ] && { echo "== build/$file"; cat "$file"; }
    done
    echo "== exit status $status"
    return "$status"
}

case "${1:-}" in
    bench) shift; install_missing; build --target spritebench; bench "$@" ;;
    test) install_missing; build; run_tests ;;
    *) echo "usage: $0 bench [benchmark options] | test" >&2; exit 2 ;;
esac
