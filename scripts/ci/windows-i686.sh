#!/usr/bin/env bash
# deps: g++-mingw-w64-i686 wine32:i386 googletest
# 32-bit Windows: the DLL (cdecl, SSE2 doubles), its export table and the
# whole suite under wine.
exec "$(dirname "$0")/../lib/windows-stage.sh" i686 win32
