#!/usr/bin/env python3
"""How long one generation takes from Python: the same as farm_generation_time does from
C (same candidates, same pool), each farm.evaluate() call timed alone, its median after
the first generation printed on standard error.

    generation_time.py GENERATIONS POPULATION WORKERS
"""
import statistics
import sys
import time

import evalfarm


def main():
    generations, population, workers = (int(a) for a in sys.argv[1:4])
    times = []
    with evalfarm.Farm(generations=generations, workers=workers) as farm:
        for g in range(1, generations + 1):
            candidates = [((g + j) % 4 + 1, j % 16 + 1) for j in range(1, population + 1)]
            start = time.perf_counter()
            farm.evaluate(candidates)
            times.append(time.perf_counter() - start)
    print("Python: median generation %.1f us over %d generations of %d candidates on %d workers"
          % (statistics.median(times[1:]) * 1e6, generations - 1, population, workers), file=sys.stderr)


if __name__ == "__main__":
    main()
