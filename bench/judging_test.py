"""How scripts/bench judges a target over repeated rounds: on the median
round, so that one noisy round neither passes nor fails a target.

  python3 judging_test.py PATH-TO-scripts/bench
"""
import importlib.machinery
import importlib.util
import os
import sys

# Loading a module writes its compiled code beside the source, into
# scripts/__pycache__ of the source tree, unless asked not to.
sys.dont_write_bytecode = True
cache = importlib.util.cache_from_source(sys.argv[1])
cached_before = os.path.exists(cache)
loader = importlib.machinery.SourceFileLoader("bench", sys.argv[1])
spec = importlib.util.spec_from_loader("bench", loader)
bench = importlib.util.module_from_spec(spec)
loader.exec_module(bench)


def rounds(*figures, most=3.0):
    return [bench.Row("start", f"{ms:.1f} ms", "baseline", "-", f"<= {most} ms", ms <= most) for ms in figures]


# (what, rounds, verdict, figure shown, rounds met)
CASES = [
    ("one slow round among fast ones is met", rounds(2.5, 9.5, 2.8), True, "2.8 ms", "2/3"),
    ("one fast round among slow ones is missed", rounds(3.9, 9.5, 2.5), False, "3.9 ms", "1/3"),
    ("every round met", rounds(1.0, 1.2, 1.1, 0.9, 1.3), True, "1.1 ms", "5/5"),
    ("a single round decides alone", rounds(3.5), False, "3.5 ms", "0/1"),
]

failures = 0
for what, figure_rounds, verdict, shown, met in CASES:
    cells, judged = bench.judge(figure_rounds)
    if judged != verdict or cells[1] != shown or cells[-2] != met or cells[-1] != ("yes" if verdict else "NO"):
        print(f"FAILED: {what}: {cells}, verdict {judged}")
        failures += 1
if not cached_before and os.path.exists(cache):
    print(f"FAILED: loading scripts/bench wrote {cache} into the source tree")
    failures += 1
print(f"{len(CASES) - failures} passed, {failures} failed")
sys.exit(1 if failures else 0)
