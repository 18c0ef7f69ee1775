"""What --reuse-results saves the DEAP example: its run of 50 individuals for 5 generations
after the initial one, then the same generations' candidates again through the run object
(farm_replay, the master's options) with --reuse-results, whose record tells the
evaluations made from those asked. The two reports must be the same.

    deap_reuse.py FARM_REPLAY   (inside a virtual machine whose spawn path holds vx, in a
                                 directory with the tables; examples/ on PYTHONPATH)
"""
import json
import os
import subprocess
import sys

import deap_ga

POPULATION, NGEN, WORKERS = 50, 5, 4


def generations_of(report):
    """The candidates of every generation of a report file, as (temperature, density) rows."""
    generations = []
    for line in open(report).read().splitlines():
        if line.startswith(" gen="):
            generations.append([])
            continue
        fields = line.split()
        if generations and len(fields) >= 4 and fields[0].isdigit():
            generations[-1].append((int(fields[1]), int(fields[2])))
    return generations


def main():
    replay = sys.argv[1]
    # The routine's report goes to standard output: into a file, beside the figures.
    sys.stdout.flush()
    shown = os.dup(1)
    os.dup2(os.open("deap.stdout", os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644), 1)
    _, _, _, evaluated = deap_ga.run(POPULATION, NGEN, WORKERS)
    os.dup2(shown, 1)
    os.rename("fort.10", "deap.fort.10")
    generations = generations_of("deap.fort.10")
    with open("candidates.txt", "w") as out:
        for population in generations:
            out.write(" ".join("%d %d" % c for c in population) + "\n")
    subprocess.run([replay, "candidates.txt", "--reuse-results", "--workers", str(WORKERS), "--jobs", "jobs.jsonl"],
                   stdout=subprocess.DEVNULL, check=True)
    events = [json.loads(line)["event"] for line in open("jobs.jsonl")]
    made, reused = events.count("evaluation"), events.count("reused")
    asked = sum(len(p) for p in generations)
    distinct = len({c for p in generations for c in p})
    same = open("fort.10").read() == open("deap.fort.10").read()
    print("\nthe DEAP example, %d individuals x %d generations (and the initial one), %d workers:" % (POPULATION, NGEN, WORKERS))
    print("  evaluations asked                                  %5d  (DEAP received %d)" % (asked, len(evaluated)))
    print("  evaluations made with --reuse-results              %5d  (distinct inputs: %d)" % (made, distinct))
    print("  results reused                                     %5d" % reused)
    print("  made / asked                                       %5.3f" % (made / asked))
    print("  report the same as without reuse                   %s" % ("yes" if same else "NO"))


if __name__ == "__main__":
    main()
