"""The C interface of libevalfarm through ctypes: the functions with their argument
types, and fatal conditions returned as statuses rather than ending the interpreter."""
import ctypes

from evalfarm import _locate

_int32 = ctypes.c_int32
_text = ctypes.c_char_p
_reals = ctypes.POINTER(ctypes.c_double)

_SIGNATURES = {
    "evalfarm_set_pool": [_text, _int32, _int32, _int32, _int32],
    "evalfarm_set_tables": [_text, _int32, _text, _int32],
    "evalfarm_set_route": [_int32],
    "evalfarm_subfort": [_int32, _int32, _reals, _int32, _reals, _int32],
    "evalfarm_close": [],
    "evalfarm_stop_line": [ctypes.c_char_p, _int32],
}

ROUTES = {"daemon": 0, "direct": 1}
MAX_POPULATION = 200


def _load():
    library = _locate.load()
    for name, arguments in _SIGNATURES.items():
        function = getattr(library, name)
        function.argtypes = arguments
        function.restype = _int32
    library.evalfarm_return_on_stop.argtypes = [_int32]
    library.evalfarm_return_on_stop.restype = None
    library.evalfarm_return_on_stop(1)
    return library


lib = _load()


def stop_line():
    """The line of the latest fatal condition inside the library."""
    length = lib.evalfarm_stop_line(None, 0)
    room = ctypes.create_string_buffer(length)
    lib.evalfarm_stop_line(room, length)
    return room.raw.decode("utf-8", "replace")
