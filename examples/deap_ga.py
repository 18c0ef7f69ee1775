#!/usr/bin/env python3
"""A genetic algorithm in DEAP whose evaluations run on the farm.

An individual is a (temperature row, density row) pair of the two sequence tables; the
example worker scores the vector the routine assembles from the two rows (see
examples/vx/README.md). DEAP's eaSimple evolves the population; each of its generations
(the initial one included) is one generation of the evaluation routine, so the farm is
made for ngen + 1 generations.

Run it inside a running virtual machine whose spawn path holds vx, in a directory with
seq_t.in and seq_d.in (or name the tables):

    PVM_EXPORT=FARM_LOGDIR FARM_LOGDIR=$PWD/logs python3 examples/deap_ga.py --workers 4

The routine's report goes to standard output and fort.10 as with the master program;
the algorithm's own summary follows it.

With --journal FILE every result is kept in FILE as it comes in; a run killed in the
middle is taken up again by the same command with --resume: the generations the journal
holds are replayed from it, and only the candidates it lacks are evaluated. The run must
be the same one: the same seed, population, generations, tables and program (the journal
refuses other tables or settings, and names what differs).
"""
import argparse
import random

from deap import algorithms, base, creator, tools

import evalfarm


def table_rows(path):
    """The number of index rows of a sequence table: a value count, that many values,
    then one row of ten positions a line."""
    lines = [line.split() for line in open(path).read().splitlines() if line.split()]
    values, i = int(lines[0][0]), 1
    while values > 0:
        values -= len(lines[i])
        i += 1
    return sum(1 for line in lines[i:] if len(line) >= 10)


def make_toolbox(temperature_rows, density_rows):
    if not hasattr(creator, "FarmFitness"):
        creator.create("FarmFitness", base.Fitness, weights=(1.0,))
        creator.create("FarmIndividual", list, fitness=creator.FarmFitness)
    toolbox = base.Toolbox()
    toolbox.register("individual", lambda: creator.FarmIndividual(
        [random.randint(1, temperature_rows), random.randint(1, density_rows)]))
    toolbox.register("population", tools.initRepeat, list, toolbox.individual)
    # The farm returns (fitness, figure); DEAP keeps the fitness.
    toolbox.register("evaluate", evalfarm.fitness)
    toolbox.register("mate", tools.cxOnePoint)
    toolbox.register("mutate", tools.mutUniformInt, low=[1, 1], up=[temperature_rows, density_rows], indpb=0.5)
    toolbox.register("select", tools.selTournament, tournsize=3)
    return toolbox


def run(population=50, ngen=5, workers=4, seed=1, tables=("seq_d.in", "seq_t.in"), program="vx", **settings):
    """Runs the algorithm; returns the final population, the logbook, the hall of fame and
    every evaluation DEAP received as (individual, fitness values) in the order made.
    `settings` are the farm's other settings (journal=, resume=, job_timeout=, ...)."""
    random.seed(seed)
    density_table, temperature_table = tables
    toolbox = make_toolbox(table_rows(temperature_table), table_rows(density_table))
    evaluated = []
    with evalfarm.Farm(generations=ngen + 1, workers=workers, program=program, tables=tables, **settings) as farm:
        def farm_map(function, individuals):
            individuals = list(individuals)
            values = farm.map(function, individuals)
            evaluated.extend(zip([tuple(i) for i in individuals], values))
            return values

        toolbox.register("map", farm_map)
        stats = tools.Statistics(lambda ind: ind.fitness.values[0])
        stats.register("max", max)
        stats.register("mean", lambda fits: sum(fits) / len(fits))
        hall = tools.HallOfFame(1)
        pop, logbook = algorithms.eaSimple(toolbox.population(n=population), toolbox, cxpb=0.5, mutpb=0.3,
                                           ngen=ngen, stats=stats, halloffame=hall, verbose=False)
    return pop, logbook, hall, evaluated


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--population", type=int, default=50)
    parser.add_argument("--ngen", type=int, default=5, help="generations after the initial one")
    parser.add_argument("--workers", type=int, default=4)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--density-table", default="seq_d.in")
    parser.add_argument("--temperature-table", default="seq_t.in")
    parser.add_argument("--journal", help="keep every result in this file, for --resume")
    parser.add_argument("--resume", action="store_true", help="take up the run the journal holds")
    args = parser.parse_args()
    _, logbook, hall, evaluated = run(args.population, args.ngen, args.workers, args.seed,
                                      (args.density_table, args.temperature_table),
                                      journal=args.journal, resume=args.resume if args.journal else None)
    print(logbook)
    best = hall[0]
    print("best individual: temperature row %d, density row %d, fitness %.10f"
          % (best[0], best[1], best.fitness.values[0]))
    print("evaluations: %d in %d generations" % (len(evaluated), len(logbook)))


if __name__ == "__main__":
    main()
