"""The farm as a Python object: one generation per evaluate() or map() call."""
import collections
import ctypes
import math
import numbers
import os
import signal
import sys
import threading

from evalfarm import _library

Evaluation = collections.namedtuple("Evaluation", ["fitness", "figure"])


class FarmError(RuntimeError):
    """A fatal condition of the farm. `line` is the line the routine (or the library)
    wrote for it, as one line; `status` the status the master program would have ended
    with. The farm is closed after it; a new Farm can be made."""

    def __init__(self, line, status=1):
        super().__init__(line)
        self.line = line
        self.status = status


def fitness(evaluation):
    """The fitness as DEAP wants it (a one-value tuple): toolbox.register("evaluate", fitness)."""
    return (evaluation.fitness,)


class _StandardOutput:
    def __repr__(self):
        return "evalfarm.STANDARD_OUTPUT"


# Farm(report=STANDARD_OUTPUT): the report's lines on file descriptor 1, as the master writes them.
STANDARD_OUTPUT = _StandardOutput()

# The library holds one farm at a time, and one thread at a time in it: every call into
# it is made under this lock, so that concurrent evaluate() calls wait for each other.
_lock = threading.Lock()
_open_farm = None  # the Farm that has not been closed yet


def _is_whole_number(value):
    return isinstance(value, numbers.Integral) and not isinstance(value, bool)


def _path_text(name, value):
    if isinstance(value, (str, os.PathLike)):
        path = os.fspath(value)
        return path if isinstance(path, str) else os.fsdecode(path)
    raise TypeError("%s must be a file name (str or path), not %r" % (name, value))


def _setting_text(keyword, name, value):
    """The text the library reads for setting `name`, checked against its kind."""
    encoded = _library.encoded(name)
    kind = _library.lib.evalfarm_setting_kind(*encoded)
    if kind == _library.SETTING_UNKNOWN:
        raise TypeError("Farm() got an unexpected keyword argument %r: no option --%s (see master --help)"
                        % (keyword, name))
    if kind == _library.SETTING_FLAG:
        if not isinstance(value, bool):
            raise TypeError("%s must be True or False, not %r" % (keyword, value))
        return "true" if value else "false"
    if _is_whole_number(value):
        return str(int(value))
    if isinstance(value, (str, os.PathLike)):
        return _path_text(keyword, value)
    raise TypeError("%s must be a whole number or a text, not %r" % (keyword, value))


def _named_settings(workers, program, start_rotation, rotation, tables, route, report, directory, settings):
    """Every setting as (name, text), checked for its type; nothing is sent yet."""
    wanted = {"workers": workers, "program": program, "start_rotation": start_rotation, "rotation": rotation,
              "route": route}
    if tables is not None:
        if isinstance(tables, (str, bytes)) or len(tables) != 2:
            raise TypeError("tables must be a pair (density table, temperature table), not %r" % (tables,))
        wanted["density_table"] = _path_text("tables", tables[0])
        wanted["temperature_table"] = _path_text("tables", tables[1])
    if report is None:
        wanted["no_report"] = True
    elif report is not STANDARD_OUTPUT:
        wanted["report"] = _path_text("report", report)
    # The working directory now, not at the first generation, unless one is named.
    wanted["directory"] = os.path.abspath(_path_text("directory", directory if directory is not None else os.getcwd()))
    wanted.update(settings)
    return [(keyword.replace("_", "-"), _setting_text(keyword, keyword.replace("_", "-"), value))
            for keyword, value in wanted.items() if value is not None]


def _row(k, candidate, which, value):
    """A row index as the routine takes it: a whole number, as a real."""
    kind = type(value)
    if kind is float and value.is_integer():  # the common cases first: a check per row
        return value
    if kind is int and -_LARGEST_ROW <= value <= _LARGEST_ROW:
        return float(value)
    if _is_whole_number(value):
        if -_LARGEST_ROW <= int(value) <= _LARGEST_ROW:
            return float(int(value))
        raise ValueError("candidate %d %r: its %s row %r is far outside any table" % (k, candidate, which, value))
    if isinstance(value, numbers.Real) and not isinstance(value, bool):
        real = float(value)
        if math.isfinite(real) and real.is_integer():
            return real
        raise ValueError("candidate %d %r: its %s row %r is not a whole number" % (k, candidate, which, value))
    raise TypeError("candidate %d %r: its %s row must be a whole number, not %r" % (k, candidate, which, value))


# Rows beyond this are outside every table, and still exact as reals.
_LARGEST_ROW = 2 ** 53


def _checked_candidates(candidates):
    """(temperature row, density row) of every candidate as reals, or the first fault."""
    candidates = list(candidates)
    if len(candidates) > _library.MAX_POPULATION:
        raise ValueError("at most %d candidates a generation, not %d" % (_library.MAX_POPULATION, len(candidates)))
    pairs = []
    for k, candidate in enumerate(candidates, start=1):
        # A pair of ints, as most optimisers make them, is taken at once.
        if type(candidate) in (tuple, list) and len(candidate) == 2:
            t, d = candidate
            if (type(t) is int and type(d) is int
                    and -_LARGEST_ROW <= t <= _LARGEST_ROW and -_LARGEST_ROW <= d <= _LARGEST_ROW):
                pairs.append((float(t), float(d)))
                continue
        if type(candidate) not in (tuple, list):
            if isinstance(candidate, (str, bytes)):
                raise TypeError("candidate %d %r: a candidate is a pair of rows, not a text" % (k, candidate))
            try:
                candidate = tuple(candidate)
            except TypeError:
                raise TypeError("candidate %d %r: a candidate is a pair (temperature row, density row)"
                                % (k, candidate))
        if len(candidate) != 2:
            raise ValueError("candidate %d %r: a candidate is a pair of rows, not %d values"
                             % (k, candidate, len(candidate)))
        pairs.append((_row(k, candidate, "temperature", candidate[0]), _row(k, candidate, "density", candidate[1])))
    return pairs


def _interrupting_signal(status, line):
    """The signal that ended a call of the library, or None."""
    number = status - 128
    if number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP) and "interrupted by signal" in line:
        return signal.Signals(number)
    return None


class Farm:
    """The worker pool and the evaluation routine, for `generations` generations.

    workers, program, start_rotation, rotation: the pool the first generation spawns.
    tables: (density table file, temperature table file); default seq_d.in and seq_t.in.
    route: "direct" or "daemon"; default FARM_ROUTE's, else direct.

    report: where the report's standard-output lines go: STANDARD_OUTPUT (file descriptor
    1, the default), a file name, or None for nowhere. fort.10 is written in every case.
    directory: where the tables, fort.10, fort.1 and every relative file name are; default
    the working directory when the Farm is made.

    Every other setting is a keyword named as the option of master --help, with _ for -:
    job_timeout, max_attempts, respawn, journal, resume, jobs, trace, progress, summary,
    config, ... A flag takes True or False; a value a whole number or a text (a file name
    may be a path). A setting the master would refuse raises ValueError with the master's
    line; a value of the wrong type raises TypeError; both before anything starts.

    The process must be a task of a running virtual machine (evalfarm-vm). One farm at a
    time: close it (or leave its with block) before making the next.
    """

    def __init__(self, generations, workers=12, program="vx", start_rotation=0, rotation=1,
                 tables=None, route=None, *, report=STANDARD_OUTPUT, directory=None, **settings):
        global _open_farm
        if not _is_whole_number(generations):
            raise TypeError("generations must be a whole number, not %r" % (generations,))
        if generations < 1:
            raise ValueError("generations must be at least 1, not %r" % (generations,))
        named = _named_settings(workers, program, start_rotation, rotation, tables, route, report, directory, settings)
        self.generations = int(generations)
        self.generation = 0  # generations evaluated so far
        self.closed = False
        with _lock:
            if _open_farm is not None:
                raise FarmError("a farm is open in this process: close() it before making another")
            self._call(_library.lib.evalfarm_open)
            self._set_all(named)
            _open_farm = self

    def _set_all(self, named):
        """Every setting, whatever the order of the keywords: one that needs another
        (resume needs journal) is set again once the others are in."""
        while named:
            refused = []
            for name, text in named:
                status = _library.lib.evalfarm_set(*_library.encoded(name), *_library.encoded(text))
                if status == _library.STATUS_REFUSED:
                    refused.append((name, text, _library.stop_line()))
                else:
                    self._checked(status)
            if len(refused) == len(named):
                raise ValueError(refused[0][2])
            named = [(name, text) for name, text, _ in refused]

    def _checked(self, status):
        if status == 0:
            return
        global _open_farm
        self.closed = True
        if _open_farm is self:
            _open_farm = None
        line = _library.stop_line()
        interrupting = _interrupting_signal(status, line)
        if interrupting is not None:
            # The farm's handler took the signal; the caller's disposition has it now.
            signal.raise_signal(interrupting)
        raise FarmError(line, status)

    def _call(self, function, *arguments):
        sys.stdout.flush()  # the library writes on the same standard output, after this
        self._checked(function(*arguments))

    def evaluate(self, candidates):
        """Evaluates one generation: candidates are (temperature row, density row) pairs of
        whole numbers (0 to 200 of them). Returns an Evaluation (fitness, figure) per
        candidate, in order. Calls from several threads take their turns."""
        pairs = _checked_candidates(candidates)
        count = len(pairs)
        room = 2 * count
        listin = (ctypes.c_double * max(room, 1))()
        for k, (temperature, density) in enumerate(pairs):
            listin[2 * k] = temperature
            listin[2 * k + 1] = density
        plistout = (ctypes.c_double * max(room, 1))()
        with _lock:
            if self.closed:
                raise FarmError("the farm is closed; no generation can follow")
            self._call(_library.lib.evalfarm_subfort, self.generations, count, listin, room, plistout, room)
            self.generation += 1
            if self.generation == self.generations:
                self._closed_by_library()  # the last generation told the pool to stop
        return [Evaluation(plistout[2 * k], plistout[2 * k + 1]) for k in range(count)]

    def map(self, function, individuals):
        """One generation for DEAP: toolbox.register("map", farm.map). Each individual's
        first two values are its candidate; `function` turns each Evaluation into what
        the caller wants back (evalfarm.fitness for DEAP's fitness values)."""
        individuals = list(individuals)
        return [function(e) for e in self.evaluate([tuple(i)[:2] for i in individuals])]

    def _closed_by_library(self):
        global _open_farm
        self.closed = True
        if _open_farm is self:
            _open_farm = None

    def close(self):
        """Tells a pool that has not had its last generation to stop, and completes the
        report file and the log. No generation can follow; closing again changes nothing."""
        with _lock:
            if self.closed:
                return
            self._closed_by_library()
            self._call(_library.lib.evalfarm_close)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False
