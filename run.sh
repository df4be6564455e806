#!/usr/bin/env bash
# Installs what is missing, builds the suite and starts the main program.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

build=${TELLORA_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja ${TELLORA_CMAKE_ARGS:-}
cmake --build "$build" --parallel "$(nproc)"

# The recorder component is created through the registry, as the programs expect it.
if [ -x "$build/bin/zavregsvr" ] && [ -e "$build/lib/libzav-rec.so" ]; then
    "$build/bin/zavregsvr" "$build/lib/libzav-rec.so"
fi
# The office add-in, loaded by the word processor and the mail program at their start
# (build/bin/OfficeHost letter.docx).
if [ -x "$build/bin/zavregsvr" ] && [ -e "$build/lib/libZavForMSO.so" ]; then
    "$build/bin/zavregsvr" "$build/lib/libZavForMSO.so"
fi

if [ -x "$build/bin/Tellora" ]; then
    exec "$build/bin/Tellora" "$@"
fi

echo "The main program's window is not built yet. Built so far:"
for f in "$build"/bin/* "$build"/lib/*.so; do
    [ -e "$f" ] && echo "  ${f#"$build"/}"
done
echo "Run ./test.sh to build and run every test."
