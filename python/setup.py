"""Builds qzfptz._core: the pybind11 binding linked with the library's own
static archives, built by CMake from this checkout with the library's
floating-point rules. Nothing is fetched: pybind11 comes from the system
(Debian: pybind11-dev), and the build runs with --no-build-isolation."""
import os
import subprocess
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent


def pybind11_includes():
    try:
        import pybind11  # python3-pybind11, when installed
    except ImportError:
        return []  # pybind11-dev puts the headers on the default path
    return [pybind11.get_include()]


class BuildWithLibraries(build_ext):
    """Builds libqzfptz.a and libqzfptz_ext.a first and links them in."""

    def run(self):
        build = Path(self.build_temp).resolve() / "qzfptz-libraries"
        jobs = os.environ.get("QZFPTZ_JOBS", "4")
        subprocess.check_call([
            "cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
            "-DBUILD_SHARED_LIBS=OFF", "-DQZFPTZ_BUILD_TESTS=OFF", "-DQZFPTZ_BUILD_EXAMPLES=OFF",
            "-DQZFPTZ_BUILD_TOOLS=OFF"])
        subprocess.check_call(["cmake", "--build", str(build), "-j", jobs, "--target",
                               "qzfptz_static", "qzfptz_ext_static"])
        for ext in self.extensions:
            # The extension's archive first: it calls into the core's.
            ext.extra_objects = [str(build / "ext" / "libqzfptz_ext.a"), str(build / "libqzfptz.a")]
        super().run()


setup(
    ext_modules=[
        Extension(
            "qzfptz._core",
            sources=["src/qzfptz_module.cpp"],
            include_dirs=[str(ROOT / "include")] + pybind11_includes(),
            define_macros=[("QZFPTZ_STATIC", "1"), ("QZFPTZ_EXT_STATIC", "1")],
            extra_compile_args=["-std=c++17", "-fvisibility=hidden"],
            libraries=["m"],
            language="c++",
        )
    ],
    cmdclass={"build_ext": BuildWithLibraries},
)
