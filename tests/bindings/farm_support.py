"""What the Python tests of the farm share: the free-format layout of the routine's lines
(written here from the layout rules), the pool's tasks as the virtual machine lists them,
and waiting for an event with a bound."""
import subprocess
import time

LINE = 80
EVENT_BOUND_S = 60.0  # ample for tasks to end on a loaded two-core machine


def _real_field(x):
    a = abs(x)
    if 0.1 <= a < 1e15:
        int_digits = len(str(int(a))) if a >= 1 else 0
        decimals = 15 - int_digits if a >= 1 else 15
        return ("%.*f" % (decimals, x)).rjust(18) + " " * 5
    mantissa, exponent = ("%.14E" % x).split("E")
    e = int(exponent)
    return (mantissa + "D" + ("-" if e < 0 else "+") + "%03d" % abs(e)).rjust(23)


def free(items):
    """The lines of one free-format output statement (texts, ints and floats)."""
    lines, line, after_number = [], "", True
    for item in items:
        if isinstance(item, str):
            line += (" " if after_number else "") + item
            after_number = False
        else:
            f = _real_field(item) if isinstance(item, float) else "%11d" % item
            if len(line) + 1 + len(f) > LINE:
                lines.append(line)
                line = " " + f
            else:
                line += " " + f
            after_number = True
    lines.append(line)
    return "\n".join(lines)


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
