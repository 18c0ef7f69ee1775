"""Drive the evaluation farm from a Python optimiser.

    import evalfarm
    with evalfarm.Farm(generations=5, workers=4) as farm:
        for generation in range(5):
            results = farm.evaluate([(1, 3), (2, 7)])   # (temperature row, density row)
            best = max(r.fitness for r in results)

Each call of evaluate (or map) is one generation of the evaluation routine: it writes
the generation's report on standard output and in fort.10, exactly as the master program
does. The pool is spawned by the first generation and told to stop by the last one, so
the number of generations is given up front; leaving the with block (or close()) earlier
tells the workers to stop and completes the files.

A fatal condition inside the routine raises FarmError carrying the routine's line; the
farm is closed after it. One farm per process.
"""
from evalfarm.farm import Evaluation, Farm, FarmError, fitness

__all__ = ["Evaluation", "Farm", "FarmError", "fitness"]
