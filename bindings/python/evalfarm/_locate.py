"""Finds and loads libevalfarm: where the project's installation (or build) put it, as
its _location.py says; else the path in EVALFARM_LIBRARY; else the dynamic loader's own
search for the library's SONAME. A failure names every place tried."""
import ctypes
import os

SONAME = "libevalfarm.so.0"
VARIABLE = "EVALFARM_LIBRARY"


def _recorded_place():
    """The library's path as the installation wrote it, or None for a package installed
    without one (pip from the source tree)."""
    try:
        from evalfarm._location import LIBRARY
    except ImportError:
        return None
    return LIBRARY


def load():
    tried = []
    recorded = _recorded_place()
    if recorded is not None:
        if os.path.exists(recorded):
            return ctypes.CDLL(recorded)
        tried.append(f"{recorded} (where it was installed: no such file)")
    given = os.environ.get(VARIABLE)
    if given:
        try:
            return ctypes.CDLL(given)
        except OSError as e:
            raise ImportError(f"evalfarm: cannot load the library {VARIABLE} names: {e}") from None
    tried.append(f"{VARIABLE} (not set)")
    try:
        return ctypes.CDLL(SONAME)
    except OSError:
        tried.append(f"{SONAME} on the loader's search path (not found)")
    raise ImportError("evalfarm: cannot find libevalfarm; tried " + "; ".join(tried) +
                      ". Install the project (cmake --install, or the evalfarm Debian package), "
                      f"or set {VARIABLE} to the library's path.")
