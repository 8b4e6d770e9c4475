#!/usr/bin/env bash
# Installs what is missing and builds the Debian package from a release
# build in build-package/: build-package/zavel-explorer_<version>_<arch>.deb.
# The path of the package is the last line printed.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/setup-deps.sh"
build="$here/build-package"

# Debian's hardening flags (stack protector, fortified functions, full
# RELRO, immediate binding); the release build chooses the optimisation.
cd "$here"
flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CXXFLAGS_MAINT_STRIP="-g -O2" dpkg-buildflags --get "$1"; }
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DZAVEL_BUILD_TESTS=OFF -DZAVEL_BUILD_BENCH=OFF -DCMAKE_INSTALL_PREFIX=/usr \
  "-DCMAKE_CXX_FLAGS=$(flags CPPFLAGS) $(flags CXXFLAGS)" \
  "-DCMAKE_EXE_LINKER_FLAGS=$(flags LDFLAGS)"
# CMAKE_BUILD_PARALLEL_LEVEL, when set, limits the jobs.
cmake --build "$build"
(cd "$build" && cpack -G DEB)
version="$(sed -n 's/^CPACK_PACKAGE_VERSION:STRING=//p; s/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt" | head -n1)"
ls "$build"/zavel-explorer_"$version"_"$(dpkg --print-architecture)".deb
