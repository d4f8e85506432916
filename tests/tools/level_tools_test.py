#!/usr/bin/env python3
"""The rules of the level tools' script variants, without the game:
scripts/jitter-proofs moving every riding action at once (--together) and
scripts/levels/controls-check taking controls out of a winning script.

usage: tests/tools/level_tools_test.py   (exit status 0 when every check held)
"""
import os
import random
import sys
import tempfile
from importlib.machinery import SourceFileLoader

TOP = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
jitter = SourceFileLoader("jitter", os.path.join(TOP, "scripts", "jitter-proofs")).load_module()
check = SourceFileLoader("check", os.path.join(TOP, "scripts", "levels", "controls-check")).load_module()

# A winning script's shape: set-up, the OK, riding actions close together on
# one control (a tap two frames long, a release a frame before the next
# hold), a pause in the middle that no riding action may cross, expectations.
SCRIPT = """fresh
load "GamePlay 1"
frames 2
press InstructionPanelOKbtn
hold AccelerateButton
frames 1
hold BackFlipButton
frames 2
release BackFlipButton
frames 1
hold BackFlipButton
wait 0.5
release BackFlipButton
release AccelerateButton
frames 3
hold AccelerateButton
press Pause
press Resume
frames 1
hold JumpButton
frames 1
release JumpButton
wait 2
expect string LevelCompleted Yes
"""

failures = []


def expect(ok, what):
    if not ok:
        failures.append(what)


def test_together(path):
    steps = jitter.parse(path)
    ok_frame = next(s[0] for s in steps if s[1] == "press InstructionPanelOKbtn")
    pause = next(k for k, s in enumerate(steps) if s[1] == "press Pause")
    pause_frame = steps[pause][0]
    for spread in (4, 6):
        shifts_seen = set()
        for seed in range(1, 301):
            moved = jitter.together(steps, spread, random.Random(seed))
            expect(set(moved) == {k for k, s in enumerate(steps) if s[2]}, f"seed {seed}: not every action moved")
            last = {}
            for k in sorted(moved):
                frame, line, control, _ = steps[k]
                d = moved[k] - frame
                shifts_seen.add(d)
                expect(abs(d) <= spread, f"spread {spread} seed {seed}: '{line}' moved {d:+d}")
                # Its order on its control, a frame apart at least.
                expect(control not in last or moved[k] >= last[control] + 1,
                       f"spread {spread} seed {seed}: '{line}' at {moved[k]} not after {last.get(control)}")
                last[control] = moved[k]
                # Never before the OK, and never across the pause.
                expect(moved[k] >= ok_frame, f"seed {seed}: '{line}' before the OK")
                expect(moved[k] <= pause_frame if k < pause else moved[k] >= pause_frame,
                       f"spread {spread} seed {seed}: '{line}' crossed the pause ({frame} -> {moved[k]})")
            # The variant's text plays the moved lines in their new order and
            # keeps every other line where it was.
            again = jitter.parse(write(jitter.text_of(steps, moved)))
            order = sorted(range(len(steps)), key=lambda k: (moved.get(k, steps[k][0]), k))
            want = [(moved.get(k, steps[k][0]), steps[k][1]) for k in order]
            expect([(f, l) for f, l, _, _ in again] == want,
                   f"spread {spread} seed {seed}: the variant's text does not play the moved frames")
        expect(shifts_seen == set(range(-spread, spread + 1)), f"spread {spread}: shifts drawn {sorted(shifts_seen)}")


def test_controls(path):
    steps = jitter.parse(path)
    alone = check.throttle_only(steps, path)
    riding = [s for s in alone if s[2]]
    expect([s[1] for s in riding] == ["hold AccelerateButton"], f"throttle alone rides {riding}")
    ok = next(k for k, s in enumerate(alone) if s[1] == "press InstructionPanelOKbtn")
    expect(alone[ok + 1][1] == "hold AccelerateButton", "the throttle is not held from the OK")
    expect([s[1] for s in alone if not s[2]] == [s[1] for s in steps if not s[2]],
           "throttle alone lost a line that is no riding")
    runs, unused = check.plan(path)
    expect([what for what, _ in runs] == ["as written", None, "jump", "back lean"], f"runs {[what for what, _ in runs]}")
    expect(runs[0][1] == jitter.text_of(steps, {}), "the script as written is not played as written")
    expect(unused == ["brake", "front lean"], f"unused {unused}")
    for what, text in runs[2:]:
        button = dict(check.CONTROLS)[what]
        expect(button not in text, f"without the {what} its button is still in the script")
        expect(text.count("AccelerateButton") == SCRIPT.count("AccelerateButton"), f"without the {what}: throttle lost")


def write(text):
    f = tempfile.NamedTemporaryFile("w", suffix=".script", delete=False)
    f.write(text)
    f.close()
    return f.name


def main():
    path = write(SCRIPT)
    try:
        test_together(path)
        test_controls(path)
    finally:
        os.unlink(path)
    for f in failures[:20]:
        print(f"FAILED: {f}")
    print(f"level tools: {len(failures)} failed checks")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
