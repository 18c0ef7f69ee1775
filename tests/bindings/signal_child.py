"""A Python optimiser that a test interrupts with real signals (signals_test.py):

    signal_child.py WHEN [HANDLER]

WHEN: "during" -- the second of three generations is under way when the test signals;
"between" -- the process signals itself with SIGINT between two generations;
"after" -- the farm is closed and the process waits to be signalled. HANDLER "exit42":
the process's own SIGTERM handler exits with status 42. Each step is told on standard
error as one line, for the test to follow.
"""
import os
import signal
import sys
import time

import evalfarm

when = sys.argv[1]
if len(sys.argv) > 2 and sys.argv[2] == "exit42":
    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit(42))


def tell(what):
    print(what, file=sys.stderr, flush=True)


farm = evalfarm.Farm(generations=3, workers=2)
farm.evaluate([(1, 1), (1, 2)])
if when == "during":
    tell("second generation")
    try:
        farm.evaluate([(2, d) for d in range(1, 9)])
    except KeyboardInterrupt:
        tell("KeyboardInterrupt, farm closed=%s" % farm.closed)
        sys.exit(0)
    tell("second generation evaluated")
elif when == "between":
    try:
        os.kill(os.getpid(), signal.SIGINT)
        time.sleep(30)
        tell("no KeyboardInterrupt")
    except KeyboardInterrupt:
        tell("KeyboardInterrupt at once, farm closed=%s" % farm.closed)
    farm.evaluate([(2, 1)])
    farm.close()
    tell("farm closed")
elif when == "after":
    farm.close()
    tell("farm closed")
    time.sleep(60)
    tell("not ended")
