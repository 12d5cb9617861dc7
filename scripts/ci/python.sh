#!/usr/bin/env bash
# deps: pybind11-dev python3-numpy python3-pytest python3-setuptools python3-wheel python3-pip python3-venv python3-dev
# The Python package: installed from the checkout as the README says (a
# venv of Debian's own /usr/bin/python3 that sees the system's numpy, pip
# with no network and no build isolation), then its tests, run against the
# C interface of a CMake build of the shared libraries, the example script
# and the batch-locate benchmark (printed, not judged).
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
dir=${QZFPTZ_STAGE_DIR:-$here/build/python}
jobs=${QZFPTZ_JOBS:-2}
python=/usr/bin/python3
mkdir -p "$dir"

cmake -S "$here" -B "$dir/c-build" -DCMAKE_BUILD_TYPE=Release -DQZFPTZ_BUILD_TESTS=OFF \
  -DQZFPTZ_BUILD_EXAMPLES=OFF -DQZFPTZ_BUILD_TOOLS=OFF >"$dir/configure.log" 2>&1 ||
  { cat "$dir/configure.log"; exit 1; }
cmake --build "$dir/c-build" -j "$jobs" >"$dir/build.log" 2>&1 || { cat "$dir/build.log"; exit 1; }

rm -rf "$dir/venv" "$here/python/build"
"$python" -m venv --system-site-packages "$dir/venv"
QZFPTZ_JOBS=$jobs "$dir/venv/bin/python" -m pip install --no-build-isolation --no-index \
  "$here/python" >"$dir/pip.log" 2>&1 || { cat "$dir/pip.log"; exit 1; }
rm -rf "$here/python/build" "$here/python/qzfptz.egg-info"

# Run from outside the checkout's python/ folder so the installed package,
# not its sources, is imported. pytest exits 5 when it collected nothing:
# that is a failure here too.
cd "$dir"
set +e
QZFPTZ_REQUIRE_C=1 QZFPTZ_C_LIBRARY="$dir/c-build/libqzfptz.so" \
  QZFPTZ_EXT_C_LIBRARY="$dir/c-build/ext/libqzfptz_ext.so" \
  "$dir/venv/bin/python" -m pytest -p no:cacheprovider -q "$here/python/tests"
rc=$?
set -e
if ((rc == 5)); then echo "python: pytest collected no tests"; exit 1; fi
((rc == 0)) || exit "$rc"

"$dir/venv/bin/python" "$here/examples/python/calibrate_installations.py" >"$dir/example.log"
grep -q "fixed-parking" "$dir/example.log" && grep -q "fisheye-lobby" "$dir/example.log"
cat "$dir/example.log"
"$dir/venv/bin/python" "$here/python/benchmarks/bench_locate.py"
echo "python: passed"
