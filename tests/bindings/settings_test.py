"""Every kind of setting reaching the run from Python, each shown by what it does to a run
of the test worker (tests/master/workers/disturbing_worker.cpp, which answers candidate
(t, d) with fitness 1000 t + d on the test tables): a hung worker ended by job_timeout
(and by a config file's job-timeout), a poison candidate stopped by max_attempts, a killed
worker replaced with respawn, the jobs record and the trace, a journal resumed with only
what it lacks evaluated, the summary, the report to a file or nowhere in a directory of
the farm's own, and a log directory too long for a worker named.

    settings_test.py   (inside a virtual machine whose spawn path holds the test worker as
                        vx, FARM_LOGDIR set; run in an empty directory)
"""
import json
import os
import re
import unittest

import evalfarm
from farm_support import (descriptor_in_file, disturb, evaluated_by_workers, kill_worker_at_its_first_job, pool_tasks,
                          read, test_worker_fitness, wait_for, write_test_tables)


def fitnesses(results):
    return [r.fitness for r in results]


class SettingsReachTheRun(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        write_test_tables(".")

    def setUp(self):
        disturb("")

    def tearDown(self):
        wait_for("the pool to end", lambda: pool_tasks("vx") == 0)
        evaluated_by_workers()  # no notes left for the next case

    def assert_answered(self, candidates, results):
        self.assertEqual(fitnesses(results), [test_worker_fitness(t, d) for t, d in candidates])

    def test_job_timeout_ends_a_hung_worker(self):
        disturb("sleeper")  # worker 3 never answers its first job
        candidates = [(1, d) for d in range(1, 9)]
        with evalfarm.Farm(generations=1, workers=4, job_timeout=1) as farm:
            self.assert_answered(candidates, farm.evaluate(candidates))
        self.assertRegex(read("fort.1"), r"x_cque_c: worker +3 killed, job +4 overdue")

    def test_a_config_file_reaches_the_run(self):
        disturb("sleeper")
        with open("run.toml", "w") as config:
            config.write("job-timeout = 1\nworkers = 4\n")
        candidates = [(2, d) for d in range(1, 6)]
        with evalfarm.Farm(generations=1, config="run.toml") as farm:
            self.assert_answered(candidates, farm.evaluate(candidates))
        self.assertRegex(read("fort.1"), r"worker +3 killed")

    def test_max_attempts_stops_a_poison_candidate(self):
        disturb("poison")  # every worker ends at candidate (3, 5)
        farm = evalfarm.Farm(generations=1, workers=4, max_attempts=2)
        with self.assertRaises(evalfarm.FarmError) as raised:
            farm.evaluate([(1, 1), (3, 5), (2, 2)])
        self.assertRegex(raised.exception.line, r"^ ?ERROR x_cque_c: candidate 2 .* ended 2 workers, as many as a "
                                                r"candidate may: worker \d+ tid=\d+, worker \d+ tid=\d+$")

    def test_respawn_replaces_an_ended_worker(self):
        disturb("slow")  # 200 ms a job
        candidates = [(1, d) for d in range(1, 9)]
        for respawn, replaced in ((False, 0), (True, 1)):
            with self.subTest(respawn=respawn):
                with evalfarm.Farm(generations=1, workers=2, respawn=respawn) as farm:
                    killer = kill_worker_at_its_first_job(1)
                    self.assert_answered(candidates, farm.evaluate(candidates))
                    killer.join()
                log = read("fort.1")
                self.assertRegex(log, r"worker +1 ended; job +\d+ requeued")
                self.assertEqual(len(re.findall(r"worker +1 replaced; new tid=", log)), replaced)
                wait_for("the pool to end", lambda: pool_tasks("vx") == 0)

    def test_the_jobs_record_and_the_trace(self):
        generations = [[(1, 1), (1, 2), (1, 3)], [(2, 4), (2, 5), (2, 6)]]
        with evalfarm.Farm(generations=2, workers=2, jobs="jobs.jsonl", trace="trace.json") as farm:
            for candidates in generations:
                farm.evaluate(candidates)
        events = [json.loads(line) for line in read("jobs.jsonl").splitlines()]
        evaluations = sorted((e["generation"], e["temperature_index"], e["density_index"], e["values"][0])
                             for e in events if e["event"] == "evaluation")
        self.assertEqual(evaluations, sorted((g + 1, t, d, test_worker_fitness(t, d))
                                             for g, candidates in enumerate(generations) for t, d in candidates))
        trace = json.loads(read("trace.json"))
        self.assertTrue(trace, "the trace holds no event")

    def test_a_journal_is_resumed_with_only_what_it_lacks_evaluated(self):
        disturb("", count_jobs=True)
        first, second = [(1, 1), (1, 2), (1, 3)], [(2, 1), (2, 2)]
        with evalfarm.Farm(generations=2, workers=2, journal="run.journal") as farm:
            self.assert_answered(first, farm.evaluate(first))
        self.assertEqual(evaluated_by_workers(), first)
        with evalfarm.Farm(generations=2, workers=2, journal="run.journal", resume=True) as farm:
            self.assert_answered(first, farm.evaluate(first))
            self.assert_answered(second, farm.evaluate(second))
        self.assertEqual(evaluated_by_workers(), second)
        self.assertEqual(read("fort.10").count(" gen="), 2)

    def test_reused_results_and_the_order_belong_to_one_farm(self):
        disturb("", count_jobs=True)
        first, second = [(1, 1), (1, 2), (1, 3)], [(1, 2), (2, 1), (1, 3)]
        with evalfarm.Farm(generations=2, workers=2, reuse_results=True, order="longest-first") as farm:
            self.assert_answered(first, farm.evaluate(first))
            self.assert_answered(second, farm.evaluate(second))  # (1, 2) and (1, 3) again
        self.assertEqual(evaluated_by_workers(), [(1, 1), (1, 2), (1, 3), (2, 1)])
        self.assertRegex(read("fort.1"), r"generation= +2 results reused= +2 evaluated= +1\n")
        # The next farm of the process remembers nothing of the last one's results.
        with evalfarm.Farm(generations=1, workers=2, reuse_results=True, tail_copies=True) as farm:
            self.assert_answered(first, farm.evaluate(first))
        self.assertEqual(sorted(set(evaluated_by_workers())), first)
        self.assertRegex(read("fort.1"), r"generation= +1 results reused= +0 evaluated= +3\n")

    def test_the_summary_on_standard_error(self):
        with descriptor_in_file(2, "stderr"):
            with evalfarm.Farm(generations=1, workers=2, summary=True) as farm:
                farm.evaluate([(1, 1), (1, 2)])
        self.assertIn("summary: ", read("stderr"))
        with descriptor_in_file(2, "stderr"):
            with evalfarm.Farm(generations=1, workers=2) as farm:
                farm.evaluate([(1, 1)])
        self.assertEqual(read("stderr"), "")  # no progress line unless asked for

    def test_the_report_to_a_file_or_nowhere_in_a_directory_of_its_own(self):
        os.mkdir("place")
        write_test_tables("place", rows=3)
        with descriptor_in_file(1, "stdout"):
            with evalfarm.Farm(generations=1, workers=2, report="report.out", directory="place") as farm:
                farm.evaluate([(3, 3)])
        self.assertEqual(read("stdout"), "")
        report = read("place/report.out")
        self.assertIn("MAXFITNESS:", report)
        self.assertEqual(report.count(" gen="), 1)
        self.assertIn("MAXFITNESS:", read("place/fort.10"))
        self.assertIn("mycomp=", read("place/fort.1"))

        # Made here, evaluated after a change of directory: the files stay where it was made.
        os.mkdir("elsewhere")
        with descriptor_in_file(1, "stdout"):
            farm = evalfarm.Farm(generations=1, workers=2, report=None)
            os.chdir("elsewhere")
            try:
                farm.evaluate([(2, 2)])
                farm.close()
            finally:
                os.chdir("..")
        self.assertEqual(read("stdout"), "")
        self.assertEqual(os.listdir("elsewhere"), [])
        self.assertEqual(read("fort.10").count(" gen="), 1)

    def test_the_report_file_is_checked_with_the_runs_other_files(self):
        os.mkdir("checked")
        write_test_tables("checked", rows=3)
        place = os.path.abspath("checked")
        same = " are the same file; each output of the run needs a file of its own"
        for settings, line in [
                (dict(report="fort.10"), "master: --report {0}/fort.10 and the report file {0}/fort.10" + same),
                (dict(report="r.txt", jobs="r.txt"), "master: --jobs {0}/r.txt and --report {0}/r.txt" + same),
                (dict(report="seq_d.in"), "master: --report {0}/seq_d.in and --density-table {0}/seq_d.in"
                                          " are the same file; a table is never written over")]:
            with self.subTest(**settings):
                with self.assertRaises(evalfarm.FarmError) as raised:
                    with evalfarm.Farm(generations=1, workers=2, directory="checked", **settings) as farm:
                        farm.evaluate([(1, 1)])
                self.assertEqual(str(raised.exception), line.format(place))
                self.assertEqual(sorted(os.listdir("checked")), ["seq_d.in", "seq_t.in"])
        # The corrected farm runs.
        with evalfarm.Farm(generations=1, workers=2, directory="checked", report="r.txt") as farm:
            self.assert_answered([(1, 1)], farm.evaluate([(1, 1)]))

    def test_a_log_directory_too_long_for_a_worker_is_named(self):
        too_long = os.path.join(os.environ["FARM_LOGDIR"], "x" * 70)
        saved = os.environ["FARM_LOGDIR"]
        os.environ["FARM_LOGDIR"] = too_long
        try:
            with descriptor_in_file(2, "stderr"):
                with self.assertRaisesRegex(evalfarm.FarmError, "no worker left"):
                    evalfarm.Farm(generations=1, workers=2).evaluate([(1, 1)])
        finally:
            os.environ["FARM_LOGDIR"] = saved
        self.assertIn("x_cque_c: FARM_LOGDIR %s is %d characters long; a worker's log directory takes at most 69"
                      % (too_long, len(too_long)), read("stderr"))


if __name__ == "__main__":
    unittest.main()
