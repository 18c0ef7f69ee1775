"""Farms in sequence in one interpreter: after close(), after the last generation, after a
FarmError and after argument errors, each new farm has its own pool, tables and report;
argument errors raise TypeError or ValueError before anything starts and change nothing;
a journal reopened right after its farm closed is resumed, never refused as in use, and so is
one of generations of more candidates than the first; a pool that cannot start is known by
its cause.

    sequence_test.py FIXTURE_DIR   (inside a virtual machine whose spawn path holds vx;
                                    run in an empty directory)
"""
import os
import sys
import unittest

import evalfarm
from farm_support import copy_sample_tables, pool_tasks, read, wait_for, write_test_tables
from vx_score import Tables

FIXTURES = sys.argv.pop(1)


def generations_reported(path="fort.10"):
    return read(path).count(" gen=")


class FarmsInSequence(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        copy_sample_tables(FIXTURES)
        cls.sample = Tables("seq_d.in", "seq_t.in")
        os.mkdir("other")
        write_test_tables("other", rows=5)
        cls.other = Tables("other/seq_d.in", "other/seq_t.in")

    def tearDown(self):
        wait_for("the pool to end", lambda: pool_tasks("vx") == 0)

    def test_after_close_and_after_the_last_generation(self):
        farm = evalfarm.Farm(generations=3, workers=2)
        farm.evaluate([(1, 1)])
        self.assertEqual(pool_tasks("vx"), 2)
        farm.close()
        self.assertEqual(generations_reported(), 1)

        # Another pool, other tables, a report of its own, its last generation its end.
        last = evalfarm.Farm(generations=2, workers=3, tables=("other/seq_d.in", "other/seq_t.in"))
        last.evaluate([(1, 2)])
        self.assertEqual(pool_tasks("vx"), 3)
        results = last.evaluate([(5, 4), (2, 3)])
        self.assertEqual([r.fitness for r in results], [self.other.score(5, 4)[0], self.other.score(2, 3)[0]])
        self.assertTrue(last.closed)
        self.assertEqual(generations_reported(), 2)
        self.assertEqual(read("fort.10").count("MAXFITNESS:"), 1)
        wait_for("the second pool to end", lambda: pool_tasks("vx") == 0)

        with evalfarm.Farm(generations=1, workers=1) as third:
            self.assertEqual(third.evaluate([(4, 16)])[0].fitness, self.sample.score(4, 16)[0])
        self.assertEqual(generations_reported(), 1)

    def test_argument_errors_change_nothing(self):
        refused = [
            (ValueError, "master: --route: expects direct or daemon, not \"tcp\". Run master --help for the options.",
             dict(generations=1, route="tcp")),
            (ValueError, "master: --workers: expects a whole number from 0 to 200, not \"four\". "
                         "Run master --help for the options.", dict(generations=1, workers="four")),
            (ValueError, "master: --job-timeout: expects a whole number from 1 to 2147483647, not \"0\". "
                         "Run master --help for the options.", dict(generations=1, job_timeout=0)),
            (ValueError, "generations must be at least 1, not 0", dict(generations=0)),
            (TypeError, "generations must be a whole number, not 1.5", dict(generations=1.5)),
            (TypeError, "respawn must be True or False, not 1", dict(generations=1, respawn=1)),
            (TypeError, "job_timeout must be a whole number or a text, not True", dict(generations=1, job_timeout=True)),
            (TypeError, "unexpected keyword argument 'colour'", dict(generations=1, colour="red")),
            (TypeError, "tables must be a pair", dict(generations=1, tables="seq_d.in")),
            (ValueError, "--resume requires --journal", dict(generations=1, resume=True)),
        ]
        for error, text, arguments in refused:
            with self.subTest(arguments=arguments):
                with self.assertRaises(error) as raised:
                    evalfarm.Farm(**arguments)
                self.assertIn(text, str(raised.exception))
                self.assertEqual(pool_tasks("vx"), 0)

        farm = evalfarm.Farm(generations=2, workers=2)
        bad_generations = [
            (TypeError, "candidate 1 ('2', '3')", [("2", "3")]),
            (TypeError, "candidate 2 (True, True)", [(1, 1), (True, True)]),
            (ValueError, "candidate 1 (1, 2, 99): a candidate is a pair of rows, not 3 values", [(1, 2, 99)]),
            (ValueError, "candidate 1 (1.9999, 3): its temperature row 1.9999 is not a whole number", [(1.9999, 3)]),
            (TypeError, "candidate 1 '13'", ["13"]),
            (ValueError, "at most 200 candidates a generation, not 201", [(1, 1)] * 201),
        ]
        for error, text, candidates in bad_generations:
            with self.subTest(candidates=candidates[:2]):
                with self.assertRaises(error) as raised:
                    farm.evaluate(candidates)
                self.assertIn(text, str(raised.exception))
        # Nothing was evaluated: the farm's two generations are both still to come.
        self.assertEqual(farm.generation, 0)
        farm.evaluate([(1, 1)])
        farm.evaluate([(2, 2)])
        self.assertTrue(farm.closed)
        self.assertEqual(generations_reported(), 2)

    def test_after_a_farm_error(self):
        farm = evalfarm.Farm(generations=2, workers=2)
        with self.assertRaises(evalfarm.FarmError):
            farm.evaluate([(1, 17)])  # the sample density table has 16 rows
        wait_for("the pool to end", lambda: pool_tasks("vx") == 0)
        with evalfarm.Farm(generations=1, workers=2) as again:
            self.assertEqual(again.evaluate([(1, 16)])[0].fitness, self.sample.score(1, 16)[0])

    def test_a_pool_that_cannot_start_is_known_by_its_cause(self):
        with self.assertRaises(evalfarm.FarmError) as raised:
            evalfarm.Farm(generations=1, workers=2, program="nosuchprog").evaluate([(1, 1)])
        line = raised.exception.line
        self.assertRegex(line, r"^x_sp_c: no task of nosuchprog started on host \S+: .*\(PVM code -?\d+\); "
                               r"check that nosuchprog is on that host's spawn path")
        self.assertNotIn("\n", line)
        # The log says what it always said.
        self.assertIn(" Check tids for error code", read("fort.1"))
        with evalfarm.Farm(generations=1, workers=1) as again:
            again.evaluate([(1, 1)])

    def test_a_journal_reopened_at_once_is_resumed(self):
        # Each farm takes up the journal its predecessor closed an instant before.
        for round in range(20):
            with self.subTest(round=round):
                # resume needs journal: the keywords' order does not matter
                with evalfarm.Farm(generations=3, workers=2, resume=True, journal="run.journal") as farm:
                    self.assertEqual(farm.evaluate([(1, 1), (2, 2)])[1].fitness, self.sample.score(2, 2)[0])
                self.assertEqual(generations_reported(), 1)
        self.assertIn("journal resumed", read("fort.1"))

    def test_a_journal_of_generations_larger_than_the_first_is_resumed(self):
        # An optimiser whose later generations bring more new candidates than its first.
        generations = [[(1, 1)], [(1, 2), (2, 3), (3, 4)], [(4, 4), (2, 5)]]
        with evalfarm.Farm(generations=3, workers=2, journal="grown.journal") as farm:
            for candidates in generations[:2]:
                farm.evaluate(candidates)
        with evalfarm.Farm(generations=3, workers=2, journal="grown.journal", resume=True) as farm:
            for candidates in generations:
                results = farm.evaluate(candidates)
                self.assertEqual([r.fitness for r in results], [self.sample.score(t, d)[0] for t, d in candidates])
        self.assertRegex(read("fort.1"), r"journal resumed, results taken= *4 ")


if __name__ == "__main__":
    unittest.main()
