#!/usr/bin/env bash
# With a library's headers hidden (an empty file system mounted over their
# folder in a private mount namespace), the configure step fails and names
# the Debian package to install. With a package of the Python module hidden,
# the program alone still configures and says what the module lacks, and the
# test build fails naming it.
#   check_missing_packages.sh SOURCE_DIR
# Skipped (status 77) where no private mount namespace can be made.
set -uo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unshare -m true 2> /dev/null || { echo "no private mount namespace: skipped"; exit 77; }
failed=0
for pair in /usr/include/gemmi:gemmi-dev /usr/include/CLI:libcli11-dev \
            /usr/include/nlohmann:nlohmann-json3-dev; do
  folder=${pair%%:*}
  package=${pair#*:}
  output=$(unshare -m sh -c 'mount -t tmpfs none "$1" && cmake -S "$2" -B "$3" -DXTALYX_TESTS=OFF' \
             sh "$folder" "$source" "$work/${package}" 2>&1)
  status=$?
  if [ "$status" -eq 0 ] || ! grep -q "install the Debian package $package" <<< "$output"; then
    echo "with $folder hidden the configure step (status $status) does not name $package:"
    echo "$output" | tail -5
    failed=1
  fi
done
for pair in /usr/lib/cmake/pybind11:pybind11-dev /usr/lib/python3/dist-packages/numpy:python3-numpy; do
  folder=${pair%%:*}
  package=${pair#*:}
  [ -d "$folder" ] || continue
  for tests in OFF ON; do
    output=$(unshare -m sh -c 'mount -t tmpfs none "$1" && cmake -S "$2" -B "$3" -DXTALYX_TESTS=$4' \
               sh "$folder" "$source" "$work/${package}-$tests" "$tests" 2>&1)
    status=$?
    if [ "$tests" = OFF ]; then
      wanted="The Python module is not built: install the Debian packages $package"
      [ "$status" -eq 0 ] || wanted="(status 0)"
    else
      wanted="The Python module needs the Debian packages $package"
      [ "$status" -ne 0 ] || wanted="(a failure)"
    fi
    if ! grep -qF "$wanted" <<< "$output"; then
      echo "with $folder hidden the configure step with tests $tests (status $status) does not say: $wanted"
      echo "$output" | tail -5
      failed=1
    fi
  done
done
exit $failed
