"""Signals and threads around a Python farm, with the test worker taking 200 ms a job.

Signals are sent for real to a real interpreter (signal_child.py): SIGINT during evaluate
ends the pool, completes the files and raises KeyboardInterrupt; SIGTERM and SIGHUP during
evaluate do the same, then reach the process's own disposition (the default ends it by
that signal; a handler of its own runs); between generations and after close() Python's
own handling is untouched; a signal the interpreter started with ignored (nohup, a
shell's background job) stays ignored during evaluate too. Two threads evaluating on one
farm take their turns.

    signals_test.py   (inside a virtual machine whose spawn path holds the test worker as
                       vx, FARM_LOGDIR set; run in an empty directory)
"""
import os
import signal
import subprocess
import sys
import threading
import time
import unittest

import evalfarm
from farm_support import (EVENT_BOUND_S, disturb, evaluated_by_workers, pool_tasks, read, test_worker_fitness,
                          wait_for, write_test_tables)

CHILD = os.path.join(os.path.dirname(os.path.abspath(__file__)), "signal_child.py")


class Child:
    """signal_child.py in a directory of its own, its standard error followed line by line."""

    def __init__(self, name, *arguments, ignoring=None):
        os.mkdir(name)
        write_test_tables(name)
        self.dir = name
        self.stderr_path = os.path.join(name, "stderr")
        # ignoring: the child starts with that signal ignored, as under nohup or as a shell's
        # background job.
        started = None if ignoring is None else (lambda: signal.signal(ignoring, signal.SIG_IGN))
        with open(os.path.join(name, "stdout"), "w") as out, open(self.stderr_path, "w") as err:
            self.process = subprocess.Popen([sys.executable, CHILD, *arguments], cwd=name, stdout=out, stderr=err,
                                            preexec_fn=started)

    def told(self, what):
        return what in read(self.stderr_path)

    def wait_until_told(self, what):
        wait_for("the child to tell " + repr(what), lambda: self.told(what) or self.process.poll() is not None)
        self.assertTold(what)

    def assertTold(self, what):
        if not self.told(what):
            raise AssertionError("the child did not tell %r; its standard error:\n%s" % (what, read(self.stderr_path)))

    def end(self):
        return self.process.wait(timeout=EVENT_BOUND_S)

    def file(self, name):
        return read(os.path.join(self.dir, name))


class Signals(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        disturb("slow", count_jobs=True)

    def tearDown(self):
        wait_for("the pool to end", lambda: pool_tasks("vx") == 0)
        evaluated_by_workers()

    def signal_during_the_second_generation(self, name, number, *arguments):
        child = Child(name, "during", *arguments)
        child.wait_until_told("second generation")
        # Some of the second generation's eight jobs are done, so evaluate is under way.
        wait_for("a job of the second generation", lambda: any(t == 2 for t, _ in evaluated_by_workers()))
        child.process.send_signal(number)
        status = child.end()
        # The pool is ended, the report file holds the first generation complete.
        wait_for("the pool to end", lambda: pool_tasks("vx") == 0)
        report = child.file("fort.10")
        self.assertEqual(report.count(" gen="), 1)
        self.assertTrue(report.splitlines()[-1].startswith("BEST FIT SO FAR:"), report)
        self.assertIn(" ERROR x_cque_c: interrupted by signal=", child.file("stdout"))
        self.assertFalse(child.told("second generation evaluated"))
        return child, status

    def test_sigint_during_evaluate_raises_keyboard_interrupt(self):
        child, status = self.signal_during_the_second_generation("int", signal.SIGINT)
        self.assertEqual(status, 0)
        child.assertTold("KeyboardInterrupt, farm closed=True")

    def test_sigterm_and_sighup_during_evaluate_then_end_the_process(self):
        for number in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=number.name):
                _, status = self.signal_during_the_second_generation(number.name, number)
                self.assertEqual(status, -number)

    def test_sigterm_during_evaluate_reaches_the_processs_own_handler(self):
        _, status = self.signal_during_the_second_generation("handler", signal.SIGTERM, "exit42")
        self.assertEqual(status, 42)

    def test_a_signal_ignored_from_the_start_leaves_evaluate_alone(self):
        for number in (signal.SIGHUP, signal.SIGINT):
            with self.subTest(signal=number.name):
                child = Child("ignoring_" + number.name, "during", ignoring=number)
                child.wait_until_told("second generation")
                wait_for("a job of the second generation", lambda: any(t == 2 for t, _ in evaluated_by_workers()))
                child.process.send_signal(number)
                self.assertEqual(child.end(), 0)
                child.assertTold("second generation evaluated")
                self.assertEqual(child.file("fort.10").count(" gen="), 2)
                self.assertNotIn("interrupted", child.file("stdout"))
                wait_for("the pool to end", lambda: pool_tasks("vx") == 0)

    def test_sigint_between_generations_is_pythons_own(self):
        child = Child("between", "between")
        self.assertEqual(child.end(), 0)
        child.assertTold("KeyboardInterrupt at once, farm closed=False")
        child.assertTold("farm closed")
        self.assertEqual(child.file("fort.10").count(" gen="), 2)

    def test_sigterm_after_close_ends_the_process(self):
        child = Child("after", "after")
        child.wait_until_told("farm closed")
        child.process.send_signal(signal.SIGTERM)
        self.assertEqual(child.end(), -signal.SIGTERM)


class Threads(unittest.TestCase):
    def test_two_threads_evaluating_on_one_farm_take_their_turns(self):
        disturb("slow")
        write_test_tables(".")
        batches = {"a": [(1, d) for d in range(1, 5)], "b": [(2, d) for d in range(1, 5)]}
        results, errors = {}, []
        farm = evalfarm.Farm(generations=2, workers=2, report=None)

        def evaluate(name):
            try:
                results[name] = farm.evaluate(batches[name])
            except BaseException as error:  # noqa: B902 -- any failure fails the test below
                errors.append(error)

        threads = [threading.Thread(target=evaluate, args=(name,)) for name in batches]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join(EVENT_BOUND_S)
        self.assertEqual(errors, [])
        for name, candidates in batches.items():
            self.assertEqual([r.fitness for r in results[name]], [test_worker_fitness(t, d) for t, d in candidates])
        self.assertTrue(farm.closed)
        self.assertEqual(read("fort.10").count(" gen="), 2)
        wait_for("the pool to end", lambda: pool_tasks("vx") == 0)


if __name__ == "__main__":
    unittest.main()
