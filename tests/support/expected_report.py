#!/usr/bin/env python3
"""The standard output and report file of a whole master run with the example worker,
written from the layout rules and the worker's documented score, independently of the
programs under test:

    expected_report.py DENSITY_TABLE TEMPERATURE_TABLE GENERATIONS POPULATION WORKERS STDOUT FORT10

Generation g pairs temperature row g with density rows 1 to POPULATION; the pool of
WORKERS is told to stop before the last generation's report.
"""
import sys

from free_layout import free as free_lines
from vx_score import Tables

DASH = "-" * 43


def free(items):
    return free_lines(items) + "\n"


def best_fields(te, na, figure, fitness):
    return "%7.2f  %7.2f  %12.3f  %14.7E\n" % (te, na, figure, fitness)


def expected_run(tables, generations, population, workers):
    """(standard output, fort.10) of the run."""
    out = free(["densarray="] + tables.density) + free(["ndens=", len(tables.density_rows)])
    out += free(["temparray="] + tables.temperature) + free(["ntemp=", len(tables.temperature_rows)])
    report = ""
    fitmax, te, na, figmax = -1.0, 0.0, 0.0, 0.0
    for g in range(1, generations + 1):
        if g == generations:
            out += "".join(free(["Kill notice from proc =", w, " has been sent!"]) for w in range(workers))
        header = " \n" + free(["TempIndx DensIndx Fig.Num. Fitness"]) + free([DASH]) + free(["gen=", g - 1])
        out += header
        report += header
        for k in range(1, population + 1):
            fitness, figure = tables.score(g, k)
            if fitness > fitmax:
                fitmax, te, na, figmax = fitness, float(g), float(k), figure
            report += "%3d  %3d  %3d  %12.3f%14.7E\n" % (k, g, k, figure, fitness)
            out += "%3d  %7.2f  %7.2f  %12.3f%14.7E\n" % (k, g, k, figure, fitness)
        best = "BEST FIT SO FAR:" + best_fields(te, na, figmax, fitmax)
        out += best
        report += best
    closing = " \n" + free([DASH]) + "MAXFITNESS:" + best_fields(te, na, figmax, fitmax)
    return out + closing, report + closing


def main(density, temperature, generations, population, workers, stdout_path, report_path):
    out, report = expected_run(Tables(density, temperature), int(generations), int(population), int(workers))
    open(stdout_path, "w").write(out)
    open(report_path, "w").write(report)


if __name__ == "__main__":
    main(*sys.argv[1:])
