#!/bin/sh
# A version query prints one line, "xtalyx VERSION", with no banner, nothing on
# standard error and status 0, also in another letter case and after -d.
#   check_version.sh PROGRAM VERSION
program=$1
expected=$(printf 'xtalyx %s\n.' "$2")
status=0
for args in "--version" "--VERSION" "-d --Version"; do
    # The dot keeps the final line end, which command substitution would drop.
    out=$("$program" $args 2>&1; echo ".") || true
    "$program" $args > /dev/null 2>&1 || { echo "xtalyx $args: exit status $?"; status=1; }
    if [ "$out" != "$expected" ]; then
        printf 'xtalyx %s printed:\n%s\n' "$args" "$out"
        status=1
    fi
done
exit $status
