#!/usr/bin/env bash
# deps: clang-format
# Every C and C++ source follows the repository's .clang-format.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
cd "$here"
git ls-files '*.cpp' '*.h' '*.hpp' '*.c' | xargs clang-format --dry-run --Werror
echo "format: clean"
