#!/usr/bin/env bash
# Fails when a C++ file is not clang-formatted.
set -euo pipefail
cd "$(dirname "$0")/.."
files=$(git ls-files '*.h' '*.cpp' '*.hpp' '*.cc')
[ -z "$files" ] && exit 0
clang-format --dry-run --Werror $files
