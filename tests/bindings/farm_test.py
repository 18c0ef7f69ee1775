"""One farm's life in one interpreter: results in candidate order against the worker's
score computed from the tables, a second farm refused while the first is open, a
generation of no candidates, an index outside its table raising FarmError with the
routine's line (as one line), the pool ended after it, the interpreter going on with a
closed farm, and a new farm in the same interpreter afterwards.

    farm_test.py FIXTURE_DIR   (inside a virtual machine whose spawn path holds vx;
                                run in an empty directory)
"""
import os
import sys
import unittest

import evalfarm
from farm_support import copy_sample_tables, pool_tasks, wait_for
from free_layout import free
from vx_score import Tables

FIXTURES = sys.argv.pop(1)
WORKERS = 3
GENERATIONS = 4


class FarmLife(unittest.TestCase):
    def test_farm_life(self):
        copy_sample_tables(FIXTURES)
        tables = Tables("seq_d.in", "seq_t.in")
        farm = evalfarm.Farm(generations=GENERATIONS, workers=WORKERS)

        with self.assertRaisesRegex(evalfarm.FarmError, "a farm is open in this process"):
            evalfarm.Farm(generations=1)

        # Every pair of rows, in an order of no pattern; 2.0, a real of a whole number, is row 2.
        candidates = [(t, d) for d in (16, 1, 9, 4) for t in (3, 1, 4, 2.0)]
        results = farm.evaluate(candidates)
        self.assertEqual(len(results), len(candidates))
        for (t, d), result in zip(candidates, results):
            fitness, figure = tables.score(t, d)
            self.assertAlmostEqual(result.fitness, fitness, places=12, msg=(t, d))
            self.assertAlmostEqual(result.figure, figure, places=12, msg=(t, d))
        self.assertEqual(pool_tasks("vx"), WORKERS)

        self.assertEqual(farm.evaluate([]), [])

        ntemp = len(tables.temperature_rows)
        with self.assertRaises(evalfarm.FarmError) as raised:
            farm.evaluate([(1, 1), (2, 2), (ntemp + 1, 3)])
        # Written folded at 80 characters, as the master writes it; carried as one line.
        expected = free(["ERROR(STOP):tempindexs(", 3, ")=", float(ntemp + 1), " > ntemp=", ntemp]).replace("\n", "")
        self.assertEqual(raised.exception.line, expected)
        self.assertEqual(str(raised.exception), expected)
        self.assertEqual(raised.exception.status, 1)

        # The farm left the virtual machine: its workers learn of it and end.
        wait_for("the pool to end", lambda: pool_tasks("vx") == 0)
        with self.assertRaisesRegex(evalfarm.FarmError, "closed"):
            farm.evaluate([(1, 1)])
        farm.close()

        # The report was completed by the stop: the two generations, no closing block.
        with open("fort.10") as f:
            report = f.read()
        self.assertEqual(report.count(" gen="), 2)
        self.assertNotIn("MAXFITNESS", report)

        # The next farm is a fresh one: its own pool, report and best.
        with evalfarm.Farm(generations=1, workers=2) as again:
            self.assertEqual(again.evaluate([(2, 16)])[0].fitness, tables.score(2, 16)[0])
        with open("fort.10") as f:
            report = f.read()
        self.assertEqual(report.count(" gen="), 1)
        self.assertEqual(report.count("MAXFITNESS:"), 1)
        wait_for("the second pool to end", lambda: pool_tasks("vx") == 0)


if __name__ == "__main__":
    unittest.main()
