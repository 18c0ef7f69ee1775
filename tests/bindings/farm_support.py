"""What the Python tests of the farm share: the pool's tasks as the virtual machine lists
them, waiting for an event with a bound, the test tables, the test worker's disturbances
and the file descriptors of standard output and error caught in files."""
import contextlib
import os
import shutil
import signal
import subprocess
import threading
import time

EVENT_BOUND_S = 60.0  # ample for tasks to end on a loaded two-core machine


def pool_tasks(program):
    """How many tasks of `program` the virtual machine lists."""
    out = subprocess.run(["pvm"], input="ps -a\nquit\n", capture_output=True, text=True, timeout=30).stdout
    return sum(1 for line in out.splitlines() if line.split() and line.split()[-1] == program)


def wait_for(what, predicate):
    deadline = time.monotonic() + EVENT_BOUND_S
    while not predicate():
        if time.monotonic() > deadline:
            raise AssertionError("waited %.0f s in vain for %s" % (EVENT_BOUND_S, what))
        time.sleep(0.1)


def copy_sample_tables(fixtures, into="."):
    for name in ("seq_d.in", "seq_t.in"):
        shutil.copy(os.path.join(fixtures, "sample_" + name), os.path.join(into, name))


TEST_TABLE_VALUES = 200


def write_test_tables(into=".", rows=20):
    """The test tables: values 1 to 200, row r the positions r to r + 9, so that the vector
    of candidate (t, d) begins with t and d, which the test worker reads (its answer:
    fitness 1000 t + d)."""
    values = " ".join("%d.0" % v for v in range(1, TEST_TABLE_VALUES + 1))
    table = "%d\n%s\n" % (TEST_TABLE_VALUES, values)
    table += "".join(" ".join(str(r + k) for k in range(10)) + "\n" for r in range(1, rows + 1))
    for name in ("seq_d.in", "seq_t.in"):
        with open(os.path.join(into, name), "w") as out:
            out.write(table)


def test_worker_fitness(t, d):
    return 1000.0 * t + d


def disturb(what, count_jobs=False):
    """What the test worker (tests/master/workers/disturbing_worker.cpp) of the next pool
    does; exported to the workers it spawns."""
    os.environ["FARM_TEST_DISTURB"] = what
    if count_jobs:
        os.environ["FARM_TEST_COUNT_JOBS"] = "1"
    else:
        os.environ.pop("FARM_TEST_COUNT_JOBS", None)
    os.environ["PVM_EXPORT"] = "FARM_LOGDIR:FARM_TEST_DISTURB:FARM_TEST_COUNT_JOBS"


def evaluated_by_workers():
    """The (t, d) of every job the test workers noted (count_jobs), and the notes removed."""
    logs = os.environ["FARM_LOGDIR"]
    done = []
    for name in sorted(os.listdir(logs)):
        if name.startswith("evaluated_"):
            path = os.path.join(logs, name)
            with open(path) as notes:
                done += [tuple(int(float(x)) for x in line.split()) for line in notes if line.split()]
            os.remove(path)
    return sorted(done)


def kill_worker_at_its_first_job(index):
    """A thread that kills test worker `index` (of the next pool, in mode "slow") with
    SIGKILL while it computes its first job; join it after the generation."""
    started = os.path.join(os.environ["FARM_LOGDIR"], "started_%d" % index)
    if os.path.exists(started):
        os.remove(started)

    def kill():
        wait_for("worker %d's first job" % index, lambda: os.path.exists(started))
        _, pid = read(started).split()
        os.kill(int(pid), signal.SIGKILL)

    killer = threading.Thread(target=kill)
    killer.start()
    return killer


@contextlib.contextmanager
def descriptor_in_file(fd, path):
    """File descriptor fd (1 or 2) written into `path` for the time of the block."""
    out = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC)
    saved = os.dup(fd)
    os.dup2(out, fd)
    os.close(out)
    try:
        yield
    finally:
        os.dup2(saved, fd)
        os.close(saved)


def read(path):
    with open(path) as f:
        return f.read()
