"""A farm of 100 workers from Python: the pool is started as sub-pools of 33 (each told
its own task list), all 100 tasks run, the results come back in candidate order, and
closing the farm tells every one of them to stop.

    large_pool_test.py FIXTURE_DIR   (inside a virtual machine whose spawn path holds vx;
                                      run in an empty directory)
"""
import os
import sys
import unittest

import evalfarm
from farm_support import copy_sample_tables, descriptor_in_file, pool_tasks, wait_for
from free_layout import free
from vx_score import Tables

FIXTURES = sys.argv.pop(1)
WORKERS = 100


class LargePool(unittest.TestCase):
    def test_a_hundred_workers(self):
        copy_sample_tables(FIXTURES)
        tables = Tables("seq_d.in", "seq_t.in")
        ntemp, ndens = len(tables.temperature_rows), len(tables.density_rows)
        # 150 candidates over every row of both tables, more than one round of 100.
        candidates = [(1 + k % ntemp, 1 + (7 * k) % ndens) for k in range(150)]
        # The routine's standard output (the report, the stop notices) into a file.
        sys.stdout.flush()
        with descriptor_in_file(1, "stdout.txt"), evalfarm.Farm(generations=2, workers=WORKERS) as farm:
            results = farm.evaluate(candidates)
            self.assertEqual(pool_tasks("vx"), WORKERS)
            self.assertEqual(len(results), len(candidates))
            for (t, d), result in zip(candidates, results):
                fitness, figure = tables.score(t, d)
                self.assertAlmostEqual(result.fitness, fitness, places=12, msg=(t, d))
                self.assertAlmostEqual(result.figure, figure, places=12, msg=(t, d))
            farm.evaluate(candidates[:10])
        # The last generation told every worker of every sub-pool to stop, each named by
        # its index over the whole pool.
        notices = [line for line in open("stdout.txt").read().splitlines() if "Kill notice" in line]
        self.assertEqual(notices, [free(["Kill notice from proc =", w, " has been sent!"]) for w in range(WORKERS)])
        wait_for("the pool of 100 to end", lambda: pool_tasks("vx") == 0)


if __name__ == "__main__":
    unittest.main()
