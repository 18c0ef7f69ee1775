"""The DEAP example on the real farm: every fitness DEAP received against the worker's
score computed from the tables, the hall of fame's best against the best of everything
evaluated, and one report block per generation.

    deap_test.py EXAMPLES_DIR   (inside a virtual machine whose spawn path holds vx;
                                 run in an empty directory)
"""
import os
import shutil
import sys
import unittest

EXAMPLES = sys.argv.pop(1)
sys.path.insert(0, EXAMPLES)
import deap_ga  # noqa: E402
from farm_support import pool_tasks, wait_for  # noqa: E402
from vx_score import Tables  # noqa: E402

POPULATION = 50
NGEN = 5
WORKERS = 4


class DeapOnTheFarm(unittest.TestCase):
    def test_easimple(self):
        for name in ("seq_d.in", "seq_t.in"):
            shutil.copy(os.path.join(EXAMPLES, "tables", name), name)
        tables = Tables("seq_d.in", "seq_t.in")
        _, logbook, hall, evaluated = deap_ga.run(POPULATION, NGEN, WORKERS, seed=7)

        self.assertEqual(len(evaluated), sum(record["nevals"] for record in logbook))
        self.assertEqual(logbook[0]["nevals"], POPULATION)
        for individual, values in evaluated:
            self.assertEqual(len(values), 1)
            self.assertAlmostEqual(values[0], tables.score(*individual)[0], places=12, msg=individual)
        best = max(values[0] for _, values in evaluated)
        self.assertEqual(hall[0].fitness.values[0], best)
        self.assertAlmostEqual(best, tables.score(*hall[0])[0], places=12)

        report = open("fort.10").read()
        self.assertEqual(report.count(" gen="), NGEN + 1)
        self.assertEqual(report.count("MAXFITNESS:"), 1)
        # The last generation told the pool to stop.
        wait_for("the pool to end", lambda: pool_tasks("vx") == 0)


if __name__ == "__main__":
    unittest.main()
