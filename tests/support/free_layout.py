"""The free-format layout of the system's lines, written from its rules (80-character
lines; texts as they are; integers in 11 places; reals in 23, fixed between 0.1 and 1e15
with 15 significant digits, else with a D exponent), independently of the C++ code."""

LINE = 80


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
