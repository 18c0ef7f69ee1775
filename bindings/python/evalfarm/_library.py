"""The C interface of libevalfarm through ctypes: the functions with their argument
types, and fatal conditions returned as statuses rather than ending the interpreter."""
import ctypes

from evalfarm import _locate

_int32 = ctypes.c_int32
_text = ctypes.c_char_p
_reals = ctypes.POINTER(ctypes.c_double)

_SIGNATURES = {
    "evalfarm_open": [],
    "evalfarm_set": [_text, _int32, _text, _int32],
    "evalfarm_setting_kind": [_text, _int32],
    "evalfarm_set_pool": [_text, _int32, _int32, _int32, _int32],
    "evalfarm_set_tables": [_text, _int32, _text, _int32],
    "evalfarm_set_route": [_int32],
    "evalfarm_subfort": [_int32, _int32, _reals, _int32, _reals, _int32],
    "evalfarm_close": [],
    "evalfarm_stop_line": [ctypes.c_char_p, _int32],
}

# evalfarm_limits.h
MAX_POPULATION = 200
STATUS_REFUSED = 2
STATUS_BUSY = 3
SETTING_UNKNOWN, SETTING_FLAG, SETTING_VALUE = 0, 1, 2
SIGNALS_DURING_CALLS = 1


def _load():
    library = _locate.load()
    for name, arguments in _SIGNATURES.items():
        function = getattr(library, name)
        function.argtypes = arguments
        function.restype = _int32
    for name in ("evalfarm_return_on_stop", "evalfarm_catch_signals"):
        getattr(library, name).argtypes = [_int32]
        getattr(library, name).restype = None
    library.evalfarm_return_on_stop(1)
    # Python's own handling of signals holds between generations.
    library.evalfarm_catch_signals(SIGNALS_DURING_CALLS)
    return library


lib = _load()


def stop_line():
    """The line of the latest fatal condition or refusal inside the library, as one line
    (a line the routine folds at 80 characters is joined again)."""
    length = lib.evalfarm_stop_line(None, 0)
    room = ctypes.create_string_buffer(length)
    lib.evalfarm_stop_line(room, length)
    return "".join(room.raw.decode("utf-8", "replace").splitlines())


def encoded(text):
    data = text.encode()
    return data, len(data)
