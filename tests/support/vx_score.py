"""The example worker's score, computed here from the sequence tables as
examples/vx/README.md documents it, independently of the programs under test."""
import math

ROW_WIDTH = 10
SMALLEST_NORMAL = 2.2250738585072014e-308


def read_table(path):
    """A sequence table: (values, rows); row r at rows[r - 1] holds 1-based positions."""
    lines = [line.split() for line in open(path).read().splitlines() if line.split()]
    count = int(lines[0][0])
    values, i = [], 1
    while len(values) < count:
        values += [float(v.replace("D", "E")) for v in lines[i]]
        i += 1
    rows = [[int(v) for v in line[:ROW_WIDTH]] for line in lines[i:] if len(line) >= ROW_WIDTH]
    return values[:count], rows


class Tables:
    def __init__(self, density_path, temperature_path):
        self.density, self.density_rows = read_table(density_path)
        self.temperature, self.temperature_rows = read_table(temperature_path)

    def vector(self, temperature_index, density_index):
        """The (T_k, N_k) pairs of a candidate; an index selects the row of its whole part."""
        t_row = self.temperature_rows[int(temperature_index) - 1]
        d_row = self.density_rows[int(density_index) - 1]
        return [(self.temperature[t_row[k] - 1], self.density[d_row[k] - 1]) for k in range(ROW_WIDTH)]

    def score(self, temperature_index, density_index):
        """(fitness, figure) as the example worker computes them."""
        squares, figure = 0.0, 0.0
        pairs = self.vector(temperature_index, density_index)
        for t, n in pairs:
            log_t = math.log10(max(t, SMALLEST_NORMAL))
            log_n = math.log10(max(n, SMALLEST_NORMAL))
            deviation = log_t - 4.0 - log_n / 2.0
            squares += deviation * deviation
            figure += (log_t - 4.0) * log_n
        return 1.0 - squares / len(pairs), figure
