"""Drive the evaluation farm from a Python optimiser.

    import evalfarm
    with evalfarm.Farm(generations=5, workers=4, job_timeout=60) as farm:
        for generation in range(5):
            results = farm.evaluate([(1, 3), (2, 7)])   # (temperature row, density row)
            best = max(r.fitness for r in results)

Each call of evaluate (or map) is one generation of the evaluation routine: it writes
the generation's report on standard output (or where report= says) and in fort.10,
exactly as the master program does. The pool is spawned by the first generation and told
to stop by the last one, so the number of generations is given up front; leaving the with
block (or close()) earlier tells the workers to stop and completes the files.

Every option of the master program is a keyword of Farm (job_timeout, max_attempts,
respawn, journal, resume, jobs, trace, progress, summary, config, ...). A fatal condition
inside the routine raises FarmError carrying the routine's line; the farm is closed after
it, and a new Farm can be made. A signal (SIGINT, SIGTERM, SIGHUP) during evaluate ends the
pool and completes the files, then reaches Python's own handling (KeyboardInterrupt for
Ctrl-C).
"""
from evalfarm.farm import STANDARD_OUTPUT, Evaluation, Farm, FarmError, fitness

__all__ = ["STANDARD_OUTPUT", "Evaluation", "Farm", "FarmError", "fitness"]
