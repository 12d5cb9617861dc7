#!/usr/bin/env bash
# deps: g++-mingw-w64-x86-64 wine64 googletest
# 64-bit Windows: the DLL, its export table and the whole suite under wine.
exec "$(dirname "$0")/../lib/windows-stage.sh" x86_64 win64
