#!/usr/bin/env bash
# Installs what is missing, builds the Linux program with its tests and the Windows program,
# then runs every test: the core's unit tests, the end-to-end tests of the Linux program under
# Xvfb and the smoke test of the Windows program under Wine; then the unit tests and one
# end-to-end run again, built with the sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test
cmake --preset windows >/dev/null
cmake --build --preset windows
cmake --preset linux >/dev/null
cmake --build --preset linux
ctest --preset linux -j2 "$@"
# The program's own code under AddressSanitizer and UndefinedBehaviorSanitizer: the unit tests and
# one whole run of the program.
cmake --preset linux-asan >/dev/null
cmake --build --preset linux-asan
ctest --preset linux-asan -j2
