import ctypes
import os
import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parent))

import c_interface  # noqa: E402


@pytest.fixture(scope="session")
def c_libraries():
    """The shared libraries of a CMake build (QZFPTZ_C_LIBRARY and
    QZFPTZ_EXT_C_LIBRARY, or build/main of the checkout). The CI stage sets
    QZFPTZ_REQUIRE_C=1, so a missing library fails instead of skipping."""
    core, ext = c_interface.library_paths()
    missing = [p for p in (core, ext) if not Path(p).is_file()]
    if missing:
        message = f"C libraries not built: {', '.join(missing)}"
        if os.environ.get("QZFPTZ_REQUIRE_C") == "1":
            pytest.fail(message)
        pytest.skip(message)
    return ctypes.CDLL(core), ctypes.CDLL(ext)
