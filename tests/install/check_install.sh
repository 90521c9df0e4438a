#!/usr/bin/env bash
# Installs a build tree into a scratch prefix with `cmake --install` and
# checks the result.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
bash "$(dirname "$0")/check_tree.sh" "$prefix"
