#!/usr/bin/env bash
# A static archive defines exactly the names its shared library exports
# (read from the version script) as global symbols: everything else was made
# local when it was built, so nothing in it can clash with a host's own
# functions, nor with the other qzfptz archive's copy of the engine. What it needs from outside is the C
# library's math and memory functions (and a sanitizer's runtime in those
# builds).
set -euo pipefail
archive=$1
map=$2
sanitized=${3:-}
expected=$(sed -n '/global:/,/local:/p' "$map" | sed -n 's/^ *\([A-Za-z_][A-Za-z0-9_]*\);.*/\1/p' | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
[[ -n $expected ]] || { echo "no names in $map"; exit 1; }
# (The compiler's one-per-program helpers stay global: the 32-bit x86
# __x86.get_pc_thunk functions and, where code unwinds, DW.ref.__gxx_personality_v0.
# So do the weak copies of inline functions that an unoptimised build emits
# in COMDAT groups: the linker keeps one copy of each group, so they cannot
# be made local, and a release build inlines them all.)
actual=$(nm -g --defined-only "$archive" | awk 'NF == 3 && $2 != "W" {print $3}' | grep -Ev '^(__x86\.get_pc_thunk\.|DW\.ref\.)' |
  LC_ALL=C sort -u | tr '\n' ' ' | sed 's/ $//')
if [[ "$actual" != "$expected" ]]; then
  echo "global symbols of $archive differ:"; echo " expected: $expected"; echo " actual:   $actual"; exit 1
fi
# __cpu_model and __cpu_indicator_init: the compiler runtime's record of
# the processor's features (libgcc, compiler-rt), read to pick the
# decomposition's AVX or SSE2 kernels; every gcc or clang link supplies it.
allowed=" __cpu_model __cpu_indicator_init asin atan atan2 cos sin sincos sqrt tan floor ceil fabs round lround bcmp memcmp __divdi3 __moddi3 __udivdi3 __umoddi3 __divmoddi4 __udivmoddi4 memcpy memmove memset printf puts putchar __stack_chk_fail __stack_chk_fail_local __memcpy_chk __memmove_chk __memset_chk __printf_chk _GLOBAL_OFFSET_TABLE_ __x86.get_pc_thunk.bx __x86.get_pc_thunk.ax __x86.get_pc_thunk.cx __x86.get_pc_thunk.dx "
bad=()
for sym in $(nm -u "$archive" | awk 'NF == 2 {print $2}' | sort -u); do
  [[ "$allowed" == *" $sym "* ]] && continue
  # Instrumented builds (the third argument) call their runtime, and their
  # cleanups unwind through the C++ runtime.
  if [[ -n $sanitized ]]; then
    [[ "$sym" == __asan* || "$sym" == __ubsan* || "$sym" == __tsan* || "$sym" == __sanitizer* ||
      "$sym" == __sancov* || "$sym" == _Unwind_Resume || "$sym" == __gxx_personality_v0 ||
      "$sym" == __gcc_personality_v0 ]] && continue
  fi
  bad+=("$sym")
done
if ((${#bad[@]})); then
  echo "unexpected undefined symbols in $archive: ${bad[*]}"; exit 1
fi
echo "static archive $(basename "$archive"): global names as in $(basename "$map"); imports math, memory copies and printf only"
