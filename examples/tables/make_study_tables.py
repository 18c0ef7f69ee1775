#!/usr/bin/env python3
"""Writes the sample tables of a small study (seq_t.in, seq_d.in) into the current
directory; they are committed as written, this script shows how they were made.

The study: model atmospheres of ten layers each. The temperature table lists 100
temperatures from 1,000 K to 100,000 K in equal steps of log T, and 40 temperature
profiles; the density table 120 densities from 0.001 to 100 in equal steps of log N,
and 60 density profiles. A profile is a row of ten positions in its value list, one per
layer from the top down: rising, falling, peaked in the middle, or nearly flat, with
its own range. A candidate of the farm pairs one temperature profile with one density
profile; the example worker scores how closely the pair follows log T = 4 + log N / 2.
"""
import random

LAYERS = 10
SHAPES = ("rising", "falling", "peaked", "flat")


def log_grid(count, low, high):
    step = (high - low) / (count - 1)
    return [10.0 ** (low + i * step) for i in range(count)]


def profile(rng, count, shape):
    """Ten positions in 1..count, laid out as the shape says."""
    width = rng.randint(LAYERS + 5, count) if shape != "flat" else rng.randint(LAYERS, LAYERS + 8)
    start = rng.randint(1, count - width + 1)
    picks = sorted(rng.sample(range(start, start + width), LAYERS))
    if shape == "falling":
        picks.reverse()
    elif shape == "peaked":
        picks = picks[0::2] + picks[1::2][::-1]
    elif shape == "flat":
        rng.shuffle(picks)
    return picks


def write_table(path, what, values, rows):
    with open(path, "w") as f:
        f.write(f"{len(values):<6d}{what}\n")
        for i in range(0, len(values), 6):
            f.write("  ".join(f"{v:.4E}" for v in values[i:i + 6]) + "\n")
        for number, (shape, row) in enumerate(rows, 1):
            f.write("".join(f"{p:4d}" for p in row) + f"     profile {number}: {shape}\n")


def main():
    rng = random.Random(1963)
    temperatures = log_grid(100, 3.0, 5.0)
    densities = log_grid(120, -3.0, 2.0)
    t_rows = [(SHAPES[i % 4], profile(rng, len(temperatures), SHAPES[i % 4])) for i in range(40)]
    d_rows = [(SHAPES[(i + 1) % 4], profile(rng, len(densities), SHAPES[(i + 1) % 4])) for i in range(60)]
    write_table("seq_t.in", "temperatures in K, 1e3 to 1e5, equal steps in log T", temperatures, t_rows)
    write_table("seq_d.in", "densities, 1e-3 to 1e2, equal steps in log N", densities, d_rows)


if __name__ == "__main__":
    main()
