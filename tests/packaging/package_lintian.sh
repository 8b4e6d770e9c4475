#!/usr/bin/env bash
# Debian's own checks of the package: errors fail, warnings are shown.
#   package_lintian.sh PACKAGE.deb
set -euo pipefail
lintian --fail-on error --display-info "$1"
echo "lintian found no errors"
