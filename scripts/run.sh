#!/usr/bin/env bash
# Installs what is missing, builds a release of Zavel Explorer and starts it.
# Extra arguments are passed to the explorer (for example: --config /path/to/config.ini).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/setup-deps.sh"
cmake -S "$here" -B "$here/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZAVEL_BUILD_TESTS=OFF
cmake --build "$here/build-release" --parallel
exec "$here/build-release/app/zavel-explorer" "$@"
