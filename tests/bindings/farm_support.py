"""What the Python tests of the farm share: the pool's tasks as the virtual machine lists
them, and waiting for an event with a bound."""
import subprocess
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
