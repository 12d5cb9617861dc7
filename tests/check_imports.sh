#!/usr/bin/env bash
# The shared library can neither allocate, start threads nor touch files:
# it imports nothing but the math functions, memcpy/memmove/memset/memcmp and the
# printf family (the linear algebra's misuse messages), plus the compiler's
# 64-bit division helpers on 32-bit targets. A linker without --as-needed
# may list libstdc++ or libgcc_s, but nothing is taken from them.
set -euo pipefail
lib=$1
allowed=" asin atan atan2 cos sin sincos sqrt tan floor __divdi3 __moddi3 __udivdi3 __umoddi3 __divmoddi4 __udivmoddi4 memcpy memmove memset memcmp printf puts putchar __cxa_finalize _ITM_deregisterTMCloneTable _ITM_registerTMCloneTable __gmon_start__ __stack_chk_fail __memcpy_chk __memmove_chk __memset_chk __printf_chk "
bad=()
for sym in $(nm -D --undefined-only "$lib" | awk '{print $NF}' | sed 's/@.*//'); do
  [[ "$allowed" == *" $sym "* ]] || bad+=("$sym")
done
if ((${#bad[@]})); then
  echo "unexpected imports: ${bad[*]}"; exit 1
fi
needed=$(readelf -d "$lib" | sed -n 's/.*NEEDED.*\[\(.*\)\]/\1/p' | tr '\n' ' ')
for n in $needed; do
  case "$n" in
    libc.so.* | libm.so.* | libstdc++.so.* | libgcc_s.so.*) ;;
    *) echo "unexpected dependency: $n"; exit 1 ;;
  esac
done
echo "imports: math, memory copies and printf only; needs: $needed"
