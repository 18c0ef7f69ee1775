"""A farm closed before its last generation: the stop notice to every worker, announced
on standard output as the last generation announces it, the workers ending, and the report
file complete without the closing block. And a farm never closed: its workers end when
the interpreter does.

    early_close_test.py FIXTURE_DIR   (inside a virtual machine whose spawn path holds vx;
                                       run in an empty directory)
"""
import os
import subprocess
import sys
import unittest

import evalfarm
from farm_support import copy_sample_tables, pool_tasks, wait_for
from free_layout import free

FIXTURES = sys.argv.pop(1)
WORKERS = 2


class EarlyClose(unittest.TestCase):
    def test_close_after_one_of_five(self):
        copy_sample_tables(FIXTURES)
        out = os.open("stdout", os.O_WRONLY | os.O_CREAT | os.O_TRUNC)
        saved = os.dup(1)
        os.dup2(out, 1)
        try:
            with evalfarm.Farm(generations=5, workers=WORKERS) as farm:
                farm.evaluate([(1, 1), (2, 2)])
        finally:
            os.dup2(saved, 1)
        wait_for("the pool to end", lambda: pool_tasks("vx") == 0)

        notices = "".join(free(["Kill notice from proc =", w, " has been sent!"]) + "\n" for w in range(WORKERS))
        screen = open("stdout").read()
        self.assertTrue(screen.endswith(notices), screen[-400:])
        self.assertEqual(screen.count("Kill notice"), WORKERS)
        report = open("fort.10").read()
        self.assertEqual(report.count(" gen="), 1)
        self.assertTrue(report.splitlines()[-1].startswith("BEST FIT SO FAR:"), report)
        self.assertNotIn("MAXFITNESS", report)
        with self.assertRaisesRegex(evalfarm.FarmError, "closed"):
            farm.evaluate([(1, 1)])

    def test_never_closed(self):
        os.mkdir("never_closed")
        copy_sample_tables(FIXTURES, "never_closed")
        program = ("import evalfarm\n"
                   "from farm_support import pool_tasks\n"
                   "farm = evalfarm.Farm(generations=5, workers=%d)\n"
                   "farm.evaluate([(1, 1), (2, 2)])\n"
                   "assert pool_tasks('vx') == %d\n" % (WORKERS, WORKERS))
        subprocess.run([sys.executable, "-c", program], cwd="never_closed", check=True,
                       stdout=subprocess.DEVNULL, timeout=120)
        wait_for("the pool of a farm never closed to end", lambda: pool_tasks("vx") == 0)
        report = open(os.path.join("never_closed", "fort.10")).read()
        self.assertEqual(report.count(" gen="), 1)


if __name__ == "__main__":
    unittest.main()
