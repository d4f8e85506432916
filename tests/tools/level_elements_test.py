#!/usr/bin/env python3
"""The level builder's track elements refuse a shape the bike cannot answer:
a gate's doorway, a gated kicker's wall, a ledge's face, a kerb's step and a
trench's width outside their ranges stop the build with the level and the
element named; the shapes the levels use are accepted.

usage: tests/tools/level_elements_test.py   (exit status 0 when every check held)
"""
import os
import sys
from importlib.machinery import SourceFileLoader

TOP = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(TOP, "scripts", "levels"))
bl = SourceFileLoader("build_levels", os.path.join(TOP, "scripts", "levels", "build_levels.py")).load_module()

# (what, call on a fresh level, the words the error must hold; None: accepted)
CASES = [
    ("gate at the default doorway", lambda L: bl.gate(L, 50), None),
    ("gate too low for the rider", lambda L: bl.gate(L, 50, clearance=2.5), "a gate at x = 50 with a doorway 2.5 m high"),
    ("gate a bike in the air passes under", lambda L: bl.gate(L, 50, clearance=4), "doorway 4 m high"),
    ("gated kicker as the levels use it", lambda L: bl.gated_kicker(L, 50), None),
    ("gated kicker's wall out of reach of a fast bike", lambda L: bl.gated_kicker(L, 50, gate_at=20),
     "a gate 20 m past its kicker's lip"),
    ("ledge jump as the levels use it", lambda L: bl.ledge_jump(L, 50), None),
    ("ledge a rolled wheel climbs", lambda L: bl.ledge_jump(L, 50, h=0.5), "a ledge 0.5 m high at x = 50"),
    ("ledge's deck a long flat stretch", lambda L: bl.ledge_jump(L, 50, deck=60), "a ledge's deck 60 m long"),
    ("kerb as the levels use it", lambda L: bl.kerb(L, 14, h=0.3), None),
    ("kerb a rolled wheel climbs", lambda L: bl.kerb(L, 14, h=0.2), "a kerb 0.2 m high at x = 14"),
    ("kerb no wheelie lifts over", lambda L: bl.kerb(L, 14, h=0.6), "a kerb 0.6 m high"),
    ("trench as wide as it may be", lambda L: bl.gap(L, 80, width=3.5), None),
    ("trench wider than a hop", lambda L: bl.gap(L, 80, width=5), "a trench of 5 m at x = 80"),
]


def main():
    failed = 0
    for what, call, want in CASES:
        L = bl.Level(7, "Probe", "")
        L.ground(-20, 200)
        try:
            call(L)
            err = None
        except bl.LevelError as e:
            err = str(e)
        ok = (err is None) if want is None else (err is not None and "Level_7 (Probe)" in err and want in err)
        if not ok:
            failed += 1
            print(f"FAIL {what}: {'accepted' if err is None else err}")
    # a trench's mines lie on its floor, none nearer an edge than half a metre
    L = bl.Level(7, "Probe", "")
    L.ground(-20, 200)
    bl.gap(L, 80, width=3.5)
    xs = [n["position"][0] for n in L.track if n.get("template") == "Props/Mine"]
    ys = {n["position"][1] for n in L.track if n.get("template") == "Props/Mine"}
    if not xs or min(xs) < 80.5 - 1e-9 or max(xs) > 83.0 + 1e-9 or ys != {-bl.TRENCH_DEPTH} or \
            any(b - a > 1.5 + 1e-9 for a, b in zip(xs, xs[1:])):
        failed += 1
        print(f"FAIL trench mines at x {xs}, y {sorted(ys)}")
    print(f"level_elements_test: {len(CASES) + 1 - failed} of {len(CASES) + 1} checks held")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
