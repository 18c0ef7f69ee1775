"""A DEAP run with a journal, killed with SIGKILL in the middle and started again with the
same command, against the same run never interrupted: the same hall of fame, the same
standard output and fort.10, and the workers of the second start evaluate only what the
journal lacked.

The test worker (200 ms a job) notes every job it answers; each run is a separate
interpreter running examples/deap_ga.py's run() with a fixed seed.

    deap_resume_test.py EXAMPLES_DIR   (inside a virtual machine whose spawn path holds the
                                        test worker as vx, FARM_LOGDIR set; run in an
                                        empty directory)
"""
import json
import os
import re
import signal
import subprocess
import sys
import unittest

from farm_support import disturb, evaluated_by_workers, pool_tasks, read, wait_for, write_test_tables

EXAMPLES = sys.argv.pop(1)

# population 12 on 4 workers: 0.6 s a full generation
RUN = ("import json, sys; sys.path.insert(0, %r); import deap_ga\n"
       "_, logbook, hall, _ = deap_ga.run(population=12, ngen=6, workers=4, seed=5, journal='run.journal', resume=True)\n"
       "json.dump({'hall': [list(i) for i in hall], 'fitness': hall[0].fitness.values[0],\n"
       "           'nevals': [r['nevals'] for r in logbook]}, open('outcome.json', 'w'))\n" % EXAMPLES)


def start(directory):
    with open(os.path.join(directory, "stdout"), "w") as out, open(os.path.join(directory, "stderr"), "w") as err:
        return subprocess.Popen([sys.executable, "-c", RUN], cwd=directory, stdout=out, stderr=err)


def finished(directory, process):
    status = process.wait(timeout=300)
    if status != 0:
        raise AssertionError("the run in %s ended with %d:\n%s" % (directory, status, read(os.path.join(directory, "stderr"))))
    wait_for("the pool to end", lambda: pool_tasks("vx") == 0)
    return json.loads(read(os.path.join(directory, "outcome.json")))


class ResumedDeapRun(unittest.TestCase):
    def test_a_killed_run_resumed_is_the_uninterrupted_run(self):
        disturb("slow", count_jobs=True)
        for directory in ("whole", "killed"):
            os.mkdir(directory)
            write_test_tables(directory)

        whole = finished("whole", start("whole"))
        evaluated_whole = evaluated_by_workers()
        self.assertEqual(len(evaluated_whole), sum(whole["nevals"]))

        # Killed once some generations are in and the next one is under way.
        killed = start("killed")
        wait_for("three generations' evaluations", lambda: len(evaluated_by_workers_kept()) >= 40)
        killed.send_signal(signal.SIGKILL)
        killed.wait(timeout=60)
        wait_for("the killed run's pool to end", lambda: pool_tasks("vx") == 0)
        evaluated_by_workers()
        self.assertFalse(os.path.exists("killed/outcome.json"))
        self.assertNotIn("MAXFITNESS", read("killed/fort.10") if os.path.exists("killed/fort.10") else "")

        resumed = finished("killed", start("killed"))
        evaluated_after = evaluated_by_workers()
        taken = int(re.search(r"journal resumed, results taken= *(\d+)", read("killed/fort.1")).group(1))

        self.assertEqual(resumed, whole)
        self.assertEqual(read("killed/fort.10"), read("whole/fort.10"))
        self.assertEqual(read("killed/stdout"), read("whole/stdout"))
        # Only what the journal lacked, and every bit of it, went to the workers again.
        self.assertGreater(taken, 0)
        self.assertGreater(len(evaluated_after), 0)
        self.assertEqual(taken + len(evaluated_after), len(evaluated_whole))
        self.assertTrue(set(evaluated_after) <= set(evaluated_whole))


def evaluated_by_workers_kept():
    """The notes so far, left in place."""
    logs = os.environ["FARM_LOGDIR"]
    lines = []
    for name in os.listdir(logs):
        if name.startswith("evaluated_"):
            lines += read(os.path.join(logs, name)).splitlines()
    return lines


if __name__ == "__main__":
    unittest.main()
