# Sourced by the accuracy scripts: builds the fptz tool (unless
# QZFPTZ_SKIP_BUILD is set) in QZFPTZ_BUILD_DIR (default build/accuracy) and
# sets $fptz to it. Needs $here, the checkout's root.
build=${QZFPTZ_BUILD_DIR:-$here/build/accuracy}
if [ -z "${QZFPTZ_SKIP_BUILD:-}" ]; then
  cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQZFPTZ_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target fptz >/dev/null
fi
fptz="$build/tools/fptz/fptz"
