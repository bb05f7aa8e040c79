# Sourced by the CI scripts: ending a benchmark run started in the background.
# stop_after_report PID DIR WHAT [SECONDS]: waits (up to a minute) until the
# run PID has reported its surfaces in DIR/stdout.txt, lets it draw SECONDS
# more (default 1), ends it with SIGTERM, which SDL turns into a quit
# request, and leaves its exit status in run_status. A run that never gets
# going is killed and ends the script, naming WHAT.
stop_after_report() {
    tries=0
    until grep -q "Sprite is in" "$2"/stdout.txt 2>/dev/null; do
        tries=$((tries + 1))
        if [ "$tries" -ge 600 ]; then
            kill -KILL "$1"
            echo "$3 never got going" >&2
            exit 1
        fi
        sleep 0.1
    done
    sleep "${4:-1}"
    kill -TERM "$1"
    run_status=0
    wait "$1" || run_status=$?
}
