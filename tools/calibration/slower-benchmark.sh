#!/bin/sh
# Writes a stand-in for the benchmark that does PERCENT more work: it runs the
# real benchmark with its sprite count (the last argument) raised by PERCENT,
# so that comparisons can be checked against a slowdown of known size.
# Usage: slower-benchmark.sh PERCENT REAL_BENCHMARK OUTPUT
set -eu
[ $# -eq 3 ] || { echo "usage: $0 PERCENT REAL_BENCHMARK OUTPUT" >&2; exit 2; }
percent=$1
real=$(readlink -f "$2")
cat >"$3" <<SCRIPT
#!/bin/bash
# The benchmark with $percent % more sprites.
args=("\$@")
last=\${args[-1]}
args[-1]=\$(awk -v n="\$last" -v p="$percent" 'BEGIN { printf "%d", n * (100 + p) / 100 + 0.5 }')
exec "$real" "\${args[@]}"
SCRIPT
chmod +x "$3"
