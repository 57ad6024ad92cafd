#!/bin/sh
# What the web engine's sandbox costs the Linux program at start-up and in memory: runs it on a
# virtual desktop with and without the sandbox, a few times each. Needs root (it runs the program
# as an unprivileged user in user namespaces of its own).
# Usage: scripts/bench-sandbox.sh [runs]   (TESSARYN_PROGRAM overrides build/linux/tessaryn-desktop)
set -eu
cd "$(dirname "$0")/.."
exec env PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 bench/sandbox_cost.py --runs "${1:-5}"
