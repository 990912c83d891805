# Sourced by the server benchmarks: figures read from wrk's output.

# A latency of wrk's in milliseconds ("41.00us", "4.10ms", "1.02s").
to_ms() { awk '{ v = $1 + 0; if ($1 ~ /us$/) v /= 1000; else if ($1 ~ /[0-9]s$/) v *= 1000; printf "%.3f", v }' <<<"$1"; }

# "p50 p99" in milliseconds from the output of wrk --latency.
p50_p99() {  # wrk's output
  echo "$(to_ms "$(awk '$1 == "50%" { print $2 }' <<<"$1")") $(to_ms "$(awk '$1 == "99%" { print $2 }' <<<"$1")")"
}

# Refused (non-2xx) or dropped (socket errors) requests would flatter a figure.
warn_failures() {  # what, wrk's output
  grep -E "Non-2xx|Socket errors" <<<"$2" | sed "s/^ */  $1: /" >&2 || true
}
