#!/bin/sh
# Out of memory under an address-space limit: status 1 and one line on stderr,
# not an abort. 100,000 rows of JSON need far more than 50 MB.
program=$1
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
(ulimit -v 50000; "$program" optics --formula H2O --density 1g/cm3 \
    --energy 1keV:100keV:0.001keV --format json >out 2>err)
status=$?
expected="xtalyx: out of memory: expected a smaller request (fewer energies, planes or reflections) or more memory"
if [ "$status" -ne 1 ] || [ "$(cat err)" != "$expected" ]; then
  echo "status $status, stderr: $(head -c 500 err)"
  exit 1
fi
echo "ok: status 1 with the message"
