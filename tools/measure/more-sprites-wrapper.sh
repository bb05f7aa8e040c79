#!/bin/sh
# An example of a --benchmark wrapper for spritebench-sweep: it runs the
# benchmark with a few percent more sprites, the kind of small, known change
# that an A/B sweep should see:
#
#   spritebench-sweep --benchmark base=build/spritebench \
#       --benchmark more=tools/measure/more-sprites-wrapper.sh ...
#
# What a wrapper gets and must do (the README's "Wrapping the benchmark"):
# the benchmark's arguments, the sprite count last; a fresh working
# directory holding icon.bmp, where the report "stdout.txt" must be left;
# the sweep's environment with SDL_VIDEODRIVER, LD_LIBRARY_PATH and the
# probe's variables set. It must exec the benchmark, so that the sweep's
# SIGTERM reaches it. A counted run starts from a clean environment: pass
# the two settings below with --env SPRITEBENCH and --env
# MORE_SPRITES_PERCENT (or --env NAME=VALUE).
#
# SPRITEBENCH: the benchmark (default: build/spritebench beside tools/).
# MORE_SPRITES_PERCENT: how many percent more sprites (default 3).
set -eu
benchmark=${SPRITEBENCH:-$(dirname "$0")/../../build/spritebench}
percent=${MORE_SPRITES_PERCENT:-3}

case $percent in '' | *[!0-9]*) echo "MORE_SPRITES_PERCENT must be a whole number" >&2; exit 2 ;; esac

# Every argument but the last, the sprite count, goes through as it is.
# The loop's list is taken before it starts, so "$@" can be rebuilt in it.
last=$#
i=0
count=
for argument; do
    i=$((i + 1))
    [ "$i" -eq 1 ] && set --
    if [ "$i" -lt "$last" ]; then
        set -- "$@" "$argument"
    else
        count=$argument
    fi
done
case $count in '' | *[!0-9]*) echo "the last argument must be the sprite count, not \"$count\"" >&2; exit 2 ;; esac
exec "$benchmark" "$@" $((count + count * percent / 100))
