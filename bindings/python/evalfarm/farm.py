"""The farm as a Python object: one generation per evaluate() or map() call."""
import collections
import ctypes
import sys

from evalfarm import _library

Evaluation = collections.namedtuple("Evaluation", ["fitness", "figure"])


class FarmError(RuntimeError):
    """A fatal condition of the farm. `line` is the line the routine (or the library)
    wrote for it; `status` the status the master program would have ended with."""

    def __init__(self, line, status=1):
        super().__init__(line)
        self.line = line
        self.status = status


def fitness(evaluation):
    """The fitness as DEAP wants it (a one-value tuple): toolbox.register("evaluate", fitness)."""
    return (evaluation.fitness,)


_farm_made = False  # the routine's stores and the process table live as long as the process


def _checked(status):
    if status != 0:
        raise FarmError(_library.stop_line(), status)


def _text(value):
    encoded = str(value).encode()
    return encoded, len(encoded)


class Farm:
    """The worker pool and the evaluation routine, for `generations` generations.

    workers, program, start_rotation, rotation: the pool the first generation spawns.
    tables: (density table file, temperature table file); default seq_d.in and seq_t.in
    in the working directory. route: "direct" or "daemon"; default FARM_ROUTE's, else
    direct. The virtual machine must be running.
    """

    def __init__(self, generations, workers=12, program="vx", start_rotation=0, rotation=1,
                 tables=None, route=None):
        global _farm_made
        if _farm_made:
            raise FarmError("one farm per process: a farm was already made in this one")
        if int(generations) < 1:
            raise ValueError("generations must be at least 1, not %r" % (generations,))
        _farm_made = True
        self.generations = int(generations)
        self.generation = 0  # generations evaluated so far
        self.closed = False
        lib = _library.lib
        self._call(lib.evalfarm_set_pool, *_text(program), int(workers), int(start_rotation), int(rotation))
        if tables is not None:
            density, temperature = tables
            self._call(lib.evalfarm_set_tables, *_text(density), *_text(temperature))
        if route is not None:
            if route not in _library.ROUTES:
                raise ValueError("route must be one of %s, not %r" % (sorted(_library.ROUTES), route))
            self._call(lib.evalfarm_set_route, _library.ROUTES[route])

    def _call(self, function, *arguments):
        sys.stdout.flush()  # the library writes on the same standard output, after this
        status = function(*arguments)
        if status != 0:
            self.closed = True
        _checked(status)

    def evaluate(self, candidates):
        """Evaluates one generation: candidates are (temperature row, density row) pairs
        (0 to 200 of them). Returns an Evaluation (fitness, figure) per candidate, in order."""
        if self.closed:
            raise FarmError("the farm is closed; no generation can follow")
        pairs = [(float(c[0]), float(c[1])) for c in candidates]
        count = len(pairs)
        room = 2 * count
        listin = (ctypes.c_double * max(room, 1))()
        for k, (temperature, density) in enumerate(pairs):
            listin[2 * k] = temperature
            listin[2 * k + 1] = density
        plistout = (ctypes.c_double * max(room, 1))()
        self._call(_library.lib.evalfarm_subfort, self.generations, count, listin, room, plistout, room)
        self.generation += 1
        if self.generation == self.generations:
            self.closed = True  # the last generation told the pool to stop
        return [Evaluation(plistout[2 * k], plistout[2 * k + 1]) for k in range(count)]

    def map(self, function, individuals):
        """One generation for DEAP: toolbox.register("map", farm.map). Each individual's
        first two values are its candidate; `function` turns each Evaluation into what
        the caller wants back (evalfarm.fitness for DEAP's fitness values)."""
        return [function(e) for e in self.evaluate([(i[0], i[1]) for i in individuals])]

    def close(self):
        """Tells a pool that has not had its last generation to stop, and completes the
        report file and the log. No generation can follow; closing again changes nothing."""
        self.closed = True
        _checked(_library.lib.evalfarm_close())

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False
