#!/usr/bin/env python3
"""How long one generation takes from Python: the same as farm_generation_time does from
C (same candidates, same pool), each farm.evaluate() call timed alone, its median after
the first generation printed on standard error; and the median of what the binding adds
to the routine's own call (evaluate's time less the time inside the C function).

    generation_time.py GENERATIONS POPULATION WORKERS
"""
import statistics
import sys
import time

import evalfarm
from evalfarm import _library


def main():
    generations, population, workers = (int(a) for a in sys.argv[1:4])
    times, inside = [], []
    routine = _library.lib.evalfarm_subfort

    def timed_routine(*arguments):
        start = time.perf_counter()
        status = routine(*arguments)
        inside.append(time.perf_counter() - start)
        return status

    _library.lib.evalfarm_subfort = timed_routine
    with evalfarm.Farm(generations=generations, workers=workers) as farm:
        for g in range(1, generations + 1):
            candidates = [((g + j) % 4 + 1, j % 16 + 1) for j in range(1, population + 1)]
            start = time.perf_counter()
            farm.evaluate(candidates)
            times.append(time.perf_counter() - start)
    added = [t - i for t, i in zip(times[1:], inside[1:])]
    print("Python: median generation %.1f us over %d generations of %d candidates on %d workers;"
          " the binding adds %.1f us (%.2f us per candidate)"
          % (statistics.median(times[1:]) * 1e6, generations - 1, population, workers,
             statistics.median(added) * 1e6, statistics.median(added) * 1e6 / population), file=sys.stderr)


if __name__ == "__main__":
    main()
