#!/usr/bin/env bash
# Fails when a tracked C or C++ file is off the repository's .clang-format, naming each line
# clang-format would change. Run from anywhere inside the checkout; `clang-format -i <file>` mends.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang-format >/dev/null; then
    echo "check-format: clang-format is not installed (scripts/install-deps.sh installs it)" >&2
    exit 2
fi
# Four at a time: the whole tree takes a few seconds, and a slip fails before any compiler runs.
git ls-files -z -- '*.c' '*.cc' '*.cpp' '*.cxx' '*.h' '*.hh' '*.hpp' \
    | xargs -0 -r -P 4 -n 64 clang-format --dry-run --Werror || {
    echo "check-format: the lines above are off .clang-format" >&2
    exit 1
}
