#!/usr/bin/env python3
"""Writes content/Levels/Level_1.json .. Level_29.json from the track
descriptions below (Level_0.json is hand-made and left alone, but checked
against the same rules when every level is written).

usage: scripts/levels/build_levels.py [--out DIR] [INDEX ...]   (default: all, into content/Levels)
       scripts/levels/build_levels.py --labels   (one label a level, for the contact sheet)
       scripts/levels/build_levels.py --readme   (the README's level table)

Each level function lays out its track along x in riding order; check()
raises LevelError when a level breaks a rule every level keeps (see there),
and the objectives come from the game's own table in game/play/rules.cpp. Checkpoints
stand where the floor is at height 0 for 3 m after them (a continue puts the
bike there at height -2, its wheels on the floor), except the first
checkpoint of the levels with a fixed respawn height (indexes 21, 23, 26 and
28), which stands on a deck at that height plus 2.05 so the bike drops onto
it on its wheels.
"""

import json
import math
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from track import Course, Level, dump, fmt, vec  # noqa: E402

TOP = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

def deck_height(index):
    """The deck under a fixed respawn: the bike's wheels rest 2.05 above its
    root, and it drops 5 cm onto the deck."""
    return FIXED_RESPAWN[index][1] + 2.05 - 0.05


# ----------------------------------------------------------------- worlds --

# The world each level index is set in, written as the level root's "theme"
# (Level_0.json, made by hand, carries its own and is checked against this).
# The game's world table (game/content/themes.cpp) knows these ids; a world
# comes back every few levels, the later ones (snow, dusk) later in the game.
WORLDS = ("dunes", "hills", "docks", "canyon", "snow", "dusk")
WORLD_OF = {
    0: "hills", 1: "dunes", 2: "docks", 3: "dunes", 4: "docks",
    5: "hills", 6: "dunes", 7: "dunes", 8: "docks", 9: "hills",
    10: "hills", 11: "canyon", 12: "hills", 13: "hills", 14: "docks",
    15: "dusk", 16: "canyon", 17: "docks", 18: "snow", 19: "snow",
    20: "docks", 21: "canyon", 22: "dunes", 23: "canyon", 24: "canyon",
    25: "snow", 26: "dusk", 27: "snow", 28: "snow", 29: "dusk",
    "Practice": "hills",
}




def world(L):
    """The world of the level being described (its index, or "Practice")."""
    return WORLD_OF[L.index]


# ---------------------------------------------------------------- scenery --

def meadow(L, x0, x1, seed=1, z=(8, 16)):
    """Trees behind the track; the world picks what grows (pines in the snow
    and at dusk, cacti and boulders in the sand, cranes' yards at the docks,
    boulders in the canyon)."""
    if world(L) in ("dunes", "canyon", "docks"):
        return {"dunes": desert, "canyon": rocks, "docks": yard}[world(L)](L, x0, x1, seed)
    pine = world(L) in ("snow", "dusk")
    r = seed
    x = x0
    while x < x1:
        r = (r * 1103515245 + 12345) % 2147483648
        h = 2 + (r % 5)
        L.tree(x, z[0] + (r >> 8) % (z[1] - z[0]), height=h, pine=pine or (world(L) == "hills" and r % 4 == 0))
        x += 14 + (r >> 4) % 18


def desert(L, x0, x1, seed=1):
    if world(L) not in ("dunes", "canyon"):
        return meadow(L, x0, x1, seed)
    r = seed
    x = x0
    while x < x1:
        r = (r * 1103515245 + 12345) % 2147483648
        if r % 3 == 0:
            L.rock(x, 7 + (r >> 8) % 9, size=1 + (r >> 5) % 3, material="Sand")
        else:
            L.cactus(x, 6 + (r >> 8) % 8, height=1.8 + (r >> 6) % 3 * 0.6)
        x += 12 + (r >> 4) % 20


def yard(L, x0, x1, seed=1):
    if world(L) != "docks":
        return meadow(L, x0, x1, seed)
    # The yard's floor behind the track, drawn only: the containers and pylons
    # stand on it instead of hanging over the fog.
    L.add({"name": L.name("YardFloor"), "position": [round((x0 + x1) / 2, 3), -0.05, 11],
           "scale": [round(x1 - x0, 3), 0.1, 16],
           "components": [{"type": "MeshRenderer", "mesh": "Box", "material": "DarkGrey", "castShadows": False}]},
          scenery=True)
    r = seed
    x = x0
    while x < x1:
        r = (r * 1103515245 + 12345) % 2147483648
        if r % 2:
            L.pylon(x, 8 + (r >> 8) % 6, height=6 + (r >> 5) % 5)
        else:
            h = 2.4 + (r >> 6) % 2 * 2.4
            L.add({"name": L.name("Container"), "position": [round(x, 3), h / 2, 9 + (r >> 8) % 5],
                   "scale": [6, h, 2.4],
                   "components": [{"type": "MeshRenderer", "mesh": "Box",
                                   "material": ["Red", "Blue", "Orange", "Green"][(r >> 3) % 4]}]}, scenery=True)
        x += 16 + (r >> 4) % 16


def rocks(L, x0, x1, seed=1, material="Rock"):
    if world(L) in ("hills", "snow", "dusk") and material == "Rock":
        # Boulders among the trees.
        meadow(L, x0, x1, seed)
    r = seed
    x = x0
    while x < x1:
        r = (r * 1103515245 + 12345) % 2147483648
        L.rock(x, 6 + (r >> 8) % 10, size=1.5 + (r >> 5) % 4, material=material)
        x += 10 + (r >> 4) % 15 + (12 if world(L) in ("hills", "snow", "dusk") else 0)



# ------------------------------------------------------ elements (levels 16-30) --
# Things the rider answers with one control: a step the front wheel must be
# lifted over, a low ceiling, a ledge dropping under a ceiling (ride in slow),
# and a pit of mines as long as a kicker's flight plus a hop's. Each checks
# its own shape when it is laid (see check_elements for the rules).

CEILING_MIN = 2.45  # the least room under a ceiling: the rider sits 2.2 m up
ROOF_DEPTH = 1.5  # how far a roofed dip sinks below the floor


def ceiling(L, x0, x1, floor, clear, thick=0.6, name="Ceiling"):
    """A hazard beam from x0 to x1 hanging `clear` above a floor at `floor`:
    a rider sitting passes under it, one thrown up hits it."""
    if clear < CEILING_MIN:
        raise LevelError(f"a ceiling {clear:g} m over the floor at x = {x0:g} (at least {CEILING_MIN:g})")
    node = L.box(x0, x1, floor + clear + thick, material="Hazard", bottom=floor + clear, name=name,
                 comment=f"A low ceiling {fmt(clear)} m over the floor: hit it and the rider falls.")
    for z in (-2.7, 2.7):
        for px in (x0 + 0.15, x1 - 0.15):
            L.add({"name": L.name("CeilingPost"), "position": vec(px, floor + clear / 2, z),
                   "scale": vec(0.3, clear, 0.3),
                   "components": [{"type": "MeshRenderer", "mesh": "Box", "material": "Metal"}]})
    return node


def roofed_dip(c, lead=3.0, roof=8.0, clear=2.45, gap=None):
    """Brake here: a rounded 30 degree drop into a dip 1.5 m deep, a low
    ceiling over its floor `lead` past the foot of the drop, and a 15 degree
    climb out. A bike that comes at speed flies off the drop's crest into the
    ceiling's face; one slowed to a roll (under about 6 m/s) follows the drop
    and rides under. Returns the x of the crest."""
    a = c.x
    foot = a + run(ROOF_DEPTH, 30)
    if lead < 2.0 or roof < 4.0:
        raise LevelError(f"a roofed dip at x = {a:g} with a lead of {lead:g} m and a roof of {roof:g} m "
                         "(at least 2 and 4)")
    end = c.L.valley(a, ROOF_DEPTH, 30, lead + roof + 3, 15, material=c.material, name="RoofedDip", smooth=2.0)
    ceiling(c.L, foot + lead, foot + lead + roof, -ROOF_DEPTH, clear)
    c.L.__dict__.setdefault("elements", []).append(("brake", a))
    c._next(end, gap)
    return a


def boost(c):
    """A speed strip and a short run: the next thing is met at top speed
    whatever came before it."""
    c.speed(12, gap=14)


def steady(c):
    """A speed strip well before a roofed dip: the bike comes to the brake
    at top speed and on its wheels whatever it landed from."""
    c.speed(12, gap=22)


def hop_deck(c, wall=14.0, top=4.1, deck=10.0, gap=None):
    """Jump here: a 2 m, 25 degree kicker and, `wall` past its lip, the
    sheer face of a deck `top` high. Taken at full speed the bike's flight
    meets the face; the jump held over the kicker adds the air that clears
    it. Returns the x where the kicker starts."""
    x = c.x
    lip = c.L.kicker(x, 2.0, 25)
    w = lip + wall
    c.L.profile([(w, 0), (w, top)], material="Wood", name="DeckWall", bottom=0,
                comment=f"The face of a {fmt(top)} m deck: a kicker's flight without the jump meets it.")
    end = c.L.landing(w + deck, top, 20, deck=deck)
    c.L.__dict__.setdefault("elements", []).append(("jump", x))
    c._next(end, gap)
    return x


def step_up(c, land=16.0, h=4.0, slope=22.0, top=10.0, gap=None):
    """Lean back here: a 2 m, 25 degree kicker whose flight lands on a
    `slope` degree climb `land` past its lip. The bike flies nose down and
    digs into the climb unless a short back lean in the air lifts its nose.
    Returns the x of the kicker's lip."""
    if slope < 18:
        raise LevelError(f"a step-up landing of {slope:g} degrees at x = {c.x:g} (a bike lands on less nose down)")
    lip = c.L.kicker(c.x, 2.0, 25)
    end = c.L.table(lip + land, h, slope, top, 15, material=c.material, name="StepUp")
    c.L.__dict__.setdefault("elements", []).append(("lean", lip))
    c._landed(end, gap)
    return lip


def fmt(v):
    v = round(float(v), 3)
    return str(int(v) if v == int(v) else v)


# ------------------------------------------------- elements (levels 1-15) --
# Track elements that ask for one control each. Each checks what it can of
# its own shape, so a level cannot ask for more than the bike can do.

GATE_CLEARANCE = (2.8, 3.6)  # a gate's doorway: clear of the rider riding, not of a bike in the air
GATE_FROM_LIP = (9.0, 16.0)  # a slow bike lands short of it, a fast one still flies at its height
KERB_HEIGHT = (0.3, 0.4)  # a step the front wheel must be lifted over (the wheel's radius is 0.35)
GAP_WIDTH = (2.5, 3.5)  # a mined trench: a rolled wheel dips onto its mines, a hop at speed clears it
TRENCH_DEPTH = 0.45  # deep enough for the mines, shallow enough that a rolled wheel dips onto them


def gate(L, x, clearance=3.0, top=7.0, name="Gate"):
    """A red wall across the track from x to x + 2 with a doorway under it,
    `clearance` high: the bike rides through on the ground, a bike in the air
    hits it. Its posts stand off the riding plane and are drawn only."""
    lo, hi = GATE_CLEARANCE
    if not lo <= clearance <= hi:
        raise LevelError(f"Level_{L.index} ({L.title}): a gate at x = {x:g} with a doorway {clearance:g} m high, "
                         f"not {lo:g} to {hi:g} m")
    L.box(x, x + 2, top, material="Hazard", bottom=clearance, name=name,
          comment=f"A wall with a doorway {fmt(clearance)} m high under it: ride through on the ground.")
    for z in (-2.7, 2.7):
        L.add({"name": L.name(f"{name}Post"), "position": vec(x + 1, clearance / 2, z),
               "scale": vec(0.3, clearance, 0.3),
               "components": [{"type": "MeshRenderer", "mesh": "Box", "material": "Metal"}]})


def flip_tower(L, height=2.5):
    """A tower from x = 60 to 105, `height` high, climbed at 12 degrees, with
    a 5 m front-flip kicker (36 degree lip) at its end, a sheer drop behind
    and a domino chain past its landing: a front flip has room there."""
    L.profile([(60, 0), (60 + run(height, 12), height), (105, height), (105, 0)], name="Tower", smooth=3,
              comment="A tower with the front-flip kicker at its end and a sheer drop behind.")
    L.kicker(105 - 15.388, 5, 36, base=height)
    L.chain(138)


def gated_kicker(L, x, height=2.0, lip=25.0, gate_at=14.5, material="Wood"):
    """A kicker with a gate `gate_at` past its lip: met flat out, the bike
    flies into the wall; braked before the kicker it lands short of the gate
    and rides through. Returns the x past the gate."""
    lo, hi = GATE_FROM_LIP
    if not lo <= gate_at <= hi:
        raise LevelError(f"Level_{L.index} ({L.title}): a gate {gate_at:g} m past its kicker's lip, "
                         f"not {lo:g} to {hi:g} m")
    lip_x = L.kicker(x, height, lip, material=material)
    gate(L, lip_x + gate_at)
    brake_sign(L, x - 8)
    return lip_x + gate_at + 2


def brake_sign(L, x):
    """A red board on a post beside the track where the brake is due, so the
    rider sees the gate coming before its wall is in view. Drawn only."""
    L.add({"name": L.name("BrakeSignPost"), "position": vec(x, 1.1, 2.2), "scale": vec(0.15, 2.2, 0.15),
           "components": [{"type": "MeshRenderer", "mesh": "Box", "material": "Metal"}]})
    L.add({"name": L.name("BrakeSign"), "position": vec(x, 2.5, 2.2), "scale": vec(1.4, 0.9, 0.1),
           "components": [{"type": "MeshRenderer", "mesh": "Box", "material": "Hazard"}]})


def gap(L, x, width=2.5):
    """A shallow trench from x, `width` across, its floor set with mines: a
    wheel rolled across it dips onto them; a hop just before its edge carries
    both wheels over. Returns the x of its far edge."""
    lo, hi = GAP_WIDTH
    if not lo <= width <= hi:
        raise LevelError(f"Level_{L.index} ({L.title}): a trench of {width:g} m at x = {x:g}, not {lo:g} to {hi:g} m")
    L.pit(x, x + width, TRENCH_DEPTH)
    # one mine a metre and a half at most, none nearer an edge than 0.5 m
    n = max(2, math.ceil((width - 1.0) / 1.0) + 1)
    step = (width - 1.0) / (n - 1)
    L.mine(x + 0.5, -TRENCH_DEPTH, count=n, step=step)
    return x + width


LEDGE_FROM_LIP = 22.0  # where a bike off the kicker flat out has come down to the deck's height
LEDGE_HEIGHT = (0.8, 1.2)  # its face stops a bike that did not hop; a hop at the lip clears it


def ledge_jump(L, x, deck=28.0, h=1.0, material="Wood"):
    """A 2 m kicker and, 22 m past its lip, the sheer face of a deck `h`
    high: flat out off the lip the bike comes down against the face; a hop
    pressed on the last metres of the kicker carries it onto the deck, which
    runs `deck` m and slopes down at 15 degrees. Returns the x where it ends."""
    lo, hi = LEDGE_HEIGHT
    if not lo <= h <= hi:
        raise LevelError(f"Level_{L.index} ({L.title}): a ledge {h:g} m high at x = {x:g}, not {lo:g} to {hi:g} m")
    if deck > FLAT_MAX:
        raise LevelError(f"Level_{L.index} ({L.title}): a ledge's deck {deck:g} m long, longer than a flat stretch may be")
    lip = L.kicker(x, 2, 25, material=material)
    face = lip + LEDGE_FROM_LIP
    end = face + deck + run(h, 15)
    L.profile([(face, 0), (face, h), (face + deck, h), (end, 0)], material=material, name="Ledge",
              comment=f"A deck {fmt(h)} m up, {fmt(LEDGE_FROM_LIP)} m past the kicker's lip: reached with a hop at the lip.")
    return end


def kerb(L, x, h=0.35, length=16.0, material="Hazard", name="Kerb"):
    """A step up of `h` onto a deck `length` long and a sheer step down at
    its end: met on two wheels the front wheel hits its face and throws the
    rider; the front lifted over it (a short wheelie) it is climbed.
    Returns the x of its end."""
    lo, hi = KERB_HEIGHT
    if not lo <= h <= hi:
        raise LevelError(f"Level_{L.index} ({L.title}): a kerb {h:g} m high at x = {x:g}, not {lo:g} to {hi:g} m")
    if length > FLAT_MAX:
        raise LevelError(f"Level_{L.index} ({L.title}): a kerb {length:g} m long at x = {x:g}, "
                         f"longer than a flat stretch may be")
    L.box(x, x + length, h, material=material, bottom=0.0, name=name,
          comment=f"A step up of {fmt(h)} m: lift the front wheel over it.")
    return x + length


LEVELS = {}


def kicker_deck(L, x0, x1, height, climb, name, comment):
    """A deck `height` up from x0 to x1, climbed at `climb` degrees, with a
    3 m, 30 degree kicker standing on its far end."""
    L.profile([(x0, 0), (x0 + run(height, climb), height), (x1, height), (x1, 0)], name=name, smooth=1.5,
              comment=comment)
    L.kicker(x1 - 11.196, 3, 30, base=height)


def level(index, title, hint):
    def wrap(fn):
        LEVELS[index] = (title, hint, fn)
        return fn
    return wrap


# ----------------------------------------------------------------- levels --

def run(h, deg):
    """The length of a slope that climbs h at deg degrees."""
    return h / math.tan(math.radians(deg))


def hill(x, h, up, top, down):
    """Surface points of a hill: up at `up` degrees, `top` flat, down at `down`."""
    x1 = x + run(h, up)
    x2 = x1 + top
    return [(x, 0), (x1, h), (x2, h), (x2 + run(h, down), 0)]


@level(1, "Dune Dash", "Brake at each gated kicker.")
def dune_dash(L):
    L.ground(-20, 720, material="Sand")
    L.bumps(18, 3, 0.5, 10, material="Sand", name="Ripples")
    L.hill(60, 3, 12, 6, 12, material="Sand", name="Dune")
    gated_kicker(L, 120, material="Sand")
    L.hill(165, 5, 14, 8, 14, material="Sand", name="Dune")
    L.checkpoint(225)
    L.speed_zone(240, 12)
    L.hill(275, 10, 18, 18, 16, material="Sand", name="BigDune")
    L.bumps(375, 4, 0.6, 10, material="Sand", name="Ripples")
    L.hill(430, 5, 14, 10, 14, material="Sand", name="Dune")
    L.checkpoint(490)
    gated_kicker(L, 505, material="Sand")
    L.hill(550, 6, 15, 12, 15, material="Sand", name="Dune")
    L.bumps(608, 3, 0.5, 10, material="Sand", name="Ripples")
    L.finish(650)
    desert(L, -10, 700, seed=3)
    L.spinner(210, z=9)
    L.spinner(470, z=12)


@level(2, "Mirror Yard", "Lean forward off the tower.")
def mirror_yard(L):
    L.ground(-20, 400, material="DarkGrey", mirror=(190, 230))
    L.coin(15, 1.1, count=4)
    L.bumps(35, 2, 0.4, 8, material="Metal")
    L.pipe(70)
    L.table(90, 1.2, 12, 10, 12, material="Metal")
    L.coin(112, 1.1, count=3, step=(3, 0))
    L.checkpoint(125)
    deck = 2.5
    # The climb's foot and crest are rounded over 3 m: off a sharper crest the
    # bike at full throttle takes to the air and comes down on its back wheel
    # anywhere from level to looped over, which a few millimetres decide.
    L.profile([(135, 0), (135 + run(deck, 20), deck), (180, deck), (180, 0)], material="Metal", name="Tower",
              smooth=3, comment="A ramp tower: up to a deck with the kicker at its end and a sheer drop behind.")
    L.kicker(180 - 15.388, 5, 36, base=deck)
    L.mirror(190, length=40)
    L.checkpoint(245)
    L.bumps(255, 3, 0.5, 10, material="Metal")
    L.coin(292, 1.1, count=2, step=(3, 0))
    L.hill(305, 2, 12, 6, 12, material="Metal", name="Crate")
    L.finish(345)
    yard(L, -10, 380, seed=5)


@level(3, "Domino Dunes", "Jump at the lip to the deck.")
def domino_dunes(L):
    L.ground(-20, 900, material="Sand")
    L.chain(20)
    L.chain(55)
    L.coin(75, 1.1)
    ledge_jump(L, 90, material="Sand")
    L.chain(158)
    L.table(175, 2, 15, 20, 15, material="Sand")
    L.chain(220)
    L.coin(225, 2.1)
    L.checkpoint(250)
    L.hill(265, 10, 20, 40, 20, material="Rock", name="Mesa")
    L.coin(315, 11.1)
    L.chain(370)
    L.bumps(385, 4, 0.6, 10, material="Sand", name="Ripples")
    L.kicker(440, 2.5, 25, material="Sand")
    L.chain(480)
    L.checkpoint(500)
    L.chain(510)
    L.hill(525, 8, 16, 20, 16, material="Sand", name="Dune")
    L.chain(605)
    L.table(618, 3, 20, 30, 20, material="Sand")
    L.coin(641, 4.1)
    L.chain(680)
    L.checkpoint(700)
    L.bumps(710, 3, 0.5, 12, material="Sand", name="Ripples")
    L.chain(755)
    L.hill(770, 5, 14, 10, 14, material="Sand", name="Dune")
    L.finish(840)
    desert(L, -10, 880, seed=7)


@level(4, "Fan Kicker", "Lean back off the dock.")
def fan_kicker(L):
    L.ground(-20, 380, material="DarkGrey")
    L.coin(15, 1.1, count=5)
    L.bumps(35, 2, 0.4, 8, material="Metal")
    L.table(62, 1.5, 15, 10, 15, material="Metal")
    L.checkpoint(100)
    dock = 0.8
    L.profile([(110, 0), (110 + run(dock, 15), dock), (150, dock), (150, 0)], material="Metal", name="Dock", smooth=1.5,
              comment="A loading dock with the kicker at its end and a sheer drop behind.")
    L.kicker(150 - 11.196, 3, 30, base=dock)
    L.mine(157, count=5, step=1.5)
    L.bumps(190, 3, 0.5, 10, material="Metal")
    L.checkpoint(235)
    L.table(245, 1, 10, 8, 10, material="Metal")
    L.coin(256, 2.1)
    L.hill(285, 3, 14, 6, 14, material="Metal", name="Crate")
    L.finish(330)
    yard(L, -10, 360, seed=2)
    L.fan(40, z=7)
    L.fan(145, z=6)
    L.fan(250, z=7)


@level(5, "Switchback", "Flip both, brake for the gate.")
def switchback(L):
    L.ground(-20, 820)
    L.bumps(20, 2, 0.4, 8)
    flip_tower(L)
    L.bumps(155, 2, 0.4, 8)
    dock = 0.8
    kicker_deck(L, 180, 220, dock, 15, "Dock", "A dock with the back-flip kicker at its end.")
    L.landing(237, 3.8, 28, deck=6, name="Landing")
    L.bumps(255, 3, 0.5, 10)
    L.checkpoint(290)
    s = run(3, 20)
    L.profile([(300, 0), (300 + s, 3), (318, 3), (318 + s, 6), (336, 6), (336 + s, 9), (365, 9), (365 + run(9, 20), 0)],
              name="Steps", smooth=2, comment="Three steps up and a long way down.")
    L.switch(415, barrier_x=430)
    L.hill(450, 5, 16, 16, 16, name="Hill")
    L.checkpoint(520)
    L.chain(526)
    gated_kicker(L, 570)
    L.chain(603)
    L.checkpoint(630)
    L.valley(640, 4, 14, 20, 14, name="Valley")
    L.bumps(700, 2, 0.4, 8)
    L.hill(725, 3, 14, 6, 14, name="Hill")
    L.finish(780)
    meadow(L, -10, 800, seed=11)


@level(6, "Oasis Trek", "Coast and lean back at kerbs.")
def oasis_trek(L):
    L.ground(-20, 1100, material="Sand")
    kerb(L, 14, h=0.3, length=20)
    L.coin(20, 1.4, count=2, step=(4, 0))
    L.hill(40, 4, 14, 10, 14, material="Sand", name="Dune")
    L.valley(100, 3, 12, 25, 12, material="Sand", name="Hollow")
    L.water(127, z=7)
    L.coin(127, -1.9)
    L.bumps(170, 3, 0.5, 10, material="Sand", name="Ripples")
    L.checkpoint(215)
    L.hill(230, 12, 18, 30, 14, material="Sand", name="GreatDune")
    L.coin(284, 13.1)
    L.valley(365, 4, 14, 30, 14, material="Sand", name="Hollow")
    L.water(396, z=7)
    L.coin(396, -2.9)
    L.checkpoint(445)
    gated_kicker(L, 460, material="Sand")
    L.bumps(505, 4, 0.6, 12, material="Sand", name="Ripples")
    L.table(570, 4, 20, 40, 20, material="Sand")
    L.coin(601, 5.1)
    L.checkpoint(650)
    L.hill(665, 8, 16, 20, 16, material="Sand", name="Dune")
    L.valley(760, 3, 12, 25, 12, material="Sand", name="Hollow")
    L.water(787, z=7)
    L.buoy(792, z=4.5)
    L.coin(787, -1.9)
    L.checkpoint(830)
    L.bumps(840, 3, 0.5, 10, material="Sand", name="Ripples")
    L.hill(885, 10, 20, 25, 16, material="Sand", name="BigDune")
    L.coin(925, 11.1)
    L.coin(975, 1.1, count=2, step=(5, 0))
    L.bumps(1000, 2, 0.4, 8, material="Sand", name="Ripples")
    L.finish(1030)
    desert(L, -10, 1080, seed=13)


@level(7, "Twin Dunes", "Flip both, jump to the deck.")
def twin_dunes(L):
    L.ground(-20, 1040, material="Sand")
    L.bumps(20, 2, 0.4, 8, material="Sand", name="Ripples")
    high = 2.5
    L.profile([(60, 0), (60 + run(high, 12), high), (105, high), (105, 0)], material="Sand", name="Dune",
              smooth=3, comment="The high dune: the front-flip kicker at the end of its top.")
    L.kicker(105 - 15.388, 5, 36, base=high, material="Sand")
    L.chain(138)
    L.bumps(155, 2, 0.4, 8, material="Sand", name="Ripples")
    L.checkpoint(185)
    # The back-flip kicker stands on the flat and lands on the flat: low and
    # not too steep, so the lean is held nearly until the landing and a hold
    # a fifth of a second longer or shorter still lands the flip.
    L.chain(196)
    L.kicker(215, 2, 28, material="Sand")
    L.chain(258)
    L.bumps(275, 3, 0.5, 10, material="Sand", name="Ripples")
    L.checkpoint(315)
    L.hill(325, 8, 16, 20, 16, material="Sand", name="Dune")
    L.valley(415, 4, 14, 20, 14, material="Sand", name="Hollow")
    ledge_jump(L, 500, material="Sand")
    L.checkpoint(568)
    L.table(576, 3, 20, 25, 20, material="Sand")
    L.chain(620)
    L.hill(640, 10, 18, 20, 16, material="Sand", name="BigDune")
    L.checkpoint(740)
    L.bumps(750, 4, 0.5, 12, material="Sand", name="Ripples")
    L.hill(820, 6, 16, 15, 16, material="Sand", name="Dune")
    L.bumps(900, 2, 0.4, 8, material="Sand", name="Ripples")
    L.chain(935)
    L.hill(950, 3, 14, 6, 14, material="Sand", name="Dune")
    L.finish(990)
    desert(L, -10, 1020, seed=17)


@level(8, "Minefield", "Back flip, brake for the gate.")
def minefield(L):
    L.ground(-20, 470, material="DarkGrey", holes=[(297, 309, 4)])
    L.coin(15, 1.1)
    e = L.kicker(30, 2, 25)
    L.mine(e + 6, count=4, step=1.6)
    L.bumps(60, 2, 0.4, 8, material="Metal")
    L.coin(80, 1.1)
    L.checkpoint(88)
    stack = 1.2
    L.profile([(100, 0), (100 + run(stack, 15), stack), (140, stack), (140, 0)], material="Metal", name="Stack",
              smooth=1.5, comment="A stack with the back-flip kicker at its end.")
    L.kicker(140 - 11.196, 3, 30, base=stack)
    L.mine(149, count=6, step=2)
    L.coin(185, 1.1)
    L.chain(190)
    L.checkpoint(205)
    gated_kicker(L, 215)
    L.bumps(255, 2, 0.4, 8, material="Metal")
    L.kicker(285, 2.5, 25)
    L.mine(298, -4, count=8, step=1.5)
    L.bumps(318, 2, 0.4, 8, material="Metal")
    L.checkpoint(340)
    L.coin(350, 1.1)
    e = L.kicker(360, 2, 25)
    L.mine(e + 6, count=4, step=1.6)
    L.bumps(395, 2, 0.4, 8, material="Metal")
    L.coin(418, 1.1)
    L.finish(430)
    yard(L, -10, 450, seed=19)


@level(9, "Pipeline", "Kerb, then brake for the gate.")
def pipeline(L):
    L.ground(-20, 1050)
    kerb(L, 14, h=0.3, length=20)
    L.pipe(45)
    L.bumps(65, 2, 0.5, 10)
    L.kicker(110, 2.5, 25)
    L.bumps(145, 2, 0.4, 8)
    L.pipe(170)
    L.profile([(195, 0), (195 + run(5, 18), 5), (300, 5), (300 + run(5, 16), 0)], name="Deck", smooth=2,
              comment="A raised deck carrying two pipes.")
    L.pipe(225, 5)
    L.pipe(265, 5)
    L.checkpoint(330)
    L.pipe(340)
    L.hill(365, 8, 18, 20, 16, name="Hill")
    gated_kicker(L, 478)
    L.pipe(512)
    L.checkpoint(530)
    L.bumps(540, 4, 0.6, 12)
    L.pipe(596)
    L.profile([(615, 0), (615 + run(5, 18), 5), (745, 5), (745 + run(5, 16), 0)], name="Deck", smooth=2,
              comment="A raised deck carrying two pipes.")
    L.pipe(655, 5)
    L.pipe(700, 5)
    L.checkpoint(775)
    L.pipe(790)
    L.bumps(815, 3, 0.5, 10)
    L.hill(860, 6, 16, 15, 16, name="Hill")
    L.pipe(948)
    L.finish(990)
    meadow(L, -10, 1030, seed=23)
    L.blimp(60, y=5.5, z=20)


@level(10, "Pinwheel Park", "Flip, hop to deck, brake.")
def pinwheel_park(L):
    L.ground(-20, 1000)
    L.coin(20, 1.1, count=2, step=(3, 0))
    L.bumps(35, 2, 0.4, 8)
    flip_tower(L)
    L.coin(150, 1.1, count=2, step=(3, 0))
    L.bumps(160, 2, 0.4, 8)
    L.checkpoint(190)
    ledge_jump(L, 205)
    L.coin(275, 1.1)
    L.hill(285, 12, 20, 30, 20, name="Hill")
    L.coin(333, 13.1)
    L.checkpoint(395)
    L.bumps(405, 3, 0.5, 12)
    gated_kicker(L, 460)
    L.chain(500)
    L.checkpoint(525)
    L.hill(540, 7, 18, 24, 18, name="Hill")
    L.coin(573, 8.1)
    L.valley(625, 5, 15, 25, 15, name="Valley")
    L.checkpoint(705)
    L.bumps(715, 3, 0.5, 10)
    L.table(760, 3, 20, 25, 20)
    L.hill(820, 6, 16, 20, 16, name="Hill")
    L.coin(895, 1.1)
    L.bumps(905, 2, 0.4, 8)
    L.finish(950)
    meadow(L, -10, 980, seed=29)
    for x in (10, 60, 130, 190, 300, 360, 470, 560, 690, 780, 870, 940):
        L.spinner(x, z=6 + (x % 5))


@level(11, "Ridge Run", "Kerb, hop to the deck, brake.")
def ridge_run(L):
    L.ground(-20, 960, material="Rock")
    kerb(L, 14, h=0.3, length=20)
    L.coin(20, 1.4)
    L.table(45, 2, 15, 15, 15, material="Rock")
    L.bumps(85, 4, 0.6, 12, material="Rock")
    L.checkpoint(140)
    ledge_jump(L, 155)
    L.coin(200, 2.1)
    L.profile([(230, 0), (255, 9), (272, 13), (295, 6), (310, 10), (340, 0)], material="Rock", name="Ridge", smooth=2.5,
              comment="A jagged ridge.")
    L.coin(272, 14.1)
    L.bumps(350, 3, 0.5, 10, material="Rock")
    L.checkpoint(390)
    gated_kicker(L, 405)
    L.coin(440, 1.1)
    # Climbed at 15 degrees: up a steeper face at full throttle the bike
    # wheelies, and whether its front comes down at the crest or it loops
    # over backwards is decided by a few millimetres of its approach.
    L.hill(470, 6, 15, 10, 18, material="Rock", name="Tooth")
    L.checkpoint(525)
    L.bumps(535, 5, 0.5, 12, material="Rock")
    L.profile([(600, 0), (625, 9), (640, 12), (665, 5), (685, 8), (710, 0)], material="Rock", name="Ridge", smooth=2.5,
              comment="A jagged ridge.")
    L.coin(730, 1.1)
    L.bumps(740, 4, 0.6, 12, material="Rock")
    L.hill(795, 4, 16, 8, 16, material="Rock", name="Tooth")
    L.coin(846, 1.1)
    L.bumps(860, 2, 0.5, 10, material="Rock")
    L.finish(900)
    rocks(L, -10, 940, seed=31)
    L.spinner(90, z=10)


@level(12, "Ball Pit", "Back flip, then hop to deck.")
def ball_pit(L):
    L.ground(-20, 380)
    L.coin(15, 1.1, count=4)
    L.ball_pit(30, z=7)
    L.bumps(30, 2, 0.4, 8)
    L.coin(52, 1.1, count=3)
    L.checkpoint(65)
    dock = 0.8
    kicker_deck(L, 75, 115, dock, 15, "Dock", "A dock with the back-flip kicker at its end.")
    L.landing(132, 3.8, 28, deck=6, name="Landing")
    L.ball_pit(120, z=8)
    L.bumps(150, 2, 0.4, 8)
    L.checkpoint(175)
    ledge_jump(L, 185)
    L.coin(225, 2.1, count=3)
    L.hill(260, 3, 14, 8, 14, name="Hill")
    L.ball_pit(270, z=9)
    L.coin(300, 1.1, count=2, step=(3, 0))
    L.bumps(310, 2, 0.4, 8)
    L.finish(340)
    meadow(L, -10, 370, seed=37)


@level(13, "Switch Valley", "Flip, hop to deck, brake.")
def switch_valley(L):
    L.ground(-20, 980)
    L.bumps(20, 2, 0.4, 8)
    flip_tower(L)
    L.bumps(155, 2, 0.4, 8)
    L.checkpoint(185)
    L.hill(195, 6, 16, 12, 16, name="Hill")
    L.dip([(265, 0), (265 + run(6, 12), -6), (325, -6), (325 + run(6, 15), 0)], name="Valley",
          comment="The valley: a long gentle way down to the switch on its floor, and the barrier after it.")
    L.switch(301, -6, barrier_x=316, barrier_y=-6)
    L.checkpoint(360)
    ledge_jump(L, 375)
    L.hill(450, 10, 20, 20, 18, name="Hill")
    L.checkpoint(540)
    L.bumps(550, 3, 0.5, 10)
    gated_kicker(L, 600)
    L.checkpoint(640)
    L.valley(650, 5, 15, 25, 15, name="Valley")
    L.hill(728, 8, 18, 20, 16, name="Hill")
    L.bumps(815, 4, 0.5, 12)
    L.table(880, 2, 15, 10, 15)
    L.finish(935)
    meadow(L, -10, 960, seed=41)
    L.fan(180, z=7)
    L.fan(490, z=7)


@level(14, "Water Works", "Flip both, brake for the gate.")
def water_works(L):
    L.ground(-20, 1000)
    L.coin(20, 1.1, count=3, step=(3, 0))
    L.bumps(35, 2, 0.4, 8)
    flip_tower(L)
    L.valley(160, 2.5, 10, 25, 10, name="Pond")
    L.water(187, z=7)
    L.coin(187, -1.4)
    L.checkpoint(225)
    dock = 0.8
    kicker_deck(L, 235, 275, dock, 6, "Dock", "A dock with the back-flip kicker at its end.")
    L.landing(292, 3.8, 28, deck=6, name="Landing")
    L.bumps(315, 3, 0.5, 10)
    L.checkpoint(355)
    L.table(365, 2, 15, 15, 15)
    L.coin(380, 3.1)
    L.valley(410, 3, 12, 25, 12, name="Pond")
    L.water(437, z=7)
    L.buoy(443, z=4.5)
    L.checkpoint(475)
    L.bumps(485, 3, 0.5, 10)
    gated_kicker(L, 535)
    L.chain(575)
    L.checkpoint(600)
    L.hill(615, 8, 18, 20, 16, name="Hill")
    L.valley(710, 4, 14, 25, 14, name="Pond")
    L.water(738, z=7)
    L.coin(738, -2.9)
    L.table(780, 3, 20, 20, 20)
    L.hill(830, 6, 16, 20, 16, name="Hill")
    L.bumps(900, 3, 0.5, 10)
    L.coin(940, 1.1)
    L.finish(960)
    meadow(L, -10, 990, seed=43)


@level(15, "Stunt Arena", "Hold jump up to the high deck.")
def stunt_arena(L):
    L.ground(-20, 1000, material="DarkGrey", mirror=(20, 56))
    L.mirror(20, length=36)
    c = Course(L, 62, material="Metal")
    c.rollers(3, 0.4, 7)
    c.checkpoint()
    c.kicker(3, 30, run_out=26)
    c.table(1.5, 8)
    c.checkpoint()
    c.ledge(3, 8)
    c.stairs(3, 3)
    c.speed(12, gap=18)
    c.rollers(4, 0.45, 7)
    c.checkpoint()
    c.kicker(3, 30, run_out=26)
    c.ledge(2, 12)
    c.rollers(3, 0.5, 8)
    c.checkpoint()
    c.flat(14)
    hop_deck(c)
    c.table(2, 14)
    c.rollers(3, 0.45, 7)
    c.stairs(4.5, 3)
    c.rollers(4, 0.45, 7)
    c.checkpoint()
    c.ledge(3, 10)
    c.hill(6, 20, 6, 18)
    c.table(1.2, 8)
    c.rollers(3, 0.4, 7)
    c.checkpoint()
    c.rollers(3, 0.45, 7)
    c.ledge(2, 10)
    L.finish(round(c.x + 10))
    yard(L, -10, c.x + 60, seed=47)
    L.spinner(150, z=10)
    L.fan(390, z=8)


@level(16, "Mine Pits", "Brake before the low roof.")
def mine_pits(L):
    L.ground(-20, 520)
    c = Course(L, 20)
    c.coins(2, 4)
    c.rollers(2, 0.4, 7)
    c.pit_jump(2.5, 25, 12, mines=6)
    c.coins(1)
    c.table(1.5, 8)
    c.checkpoint()
    c.flat(4)
    c.rollers(2, 0.45, 7)
    c.coins(1)
    c.rollers(2, 0.4, 7)
    c.flat(12)
    c.pit_jump(3, 30, 14, mines=7)
    c.checkpoint()
    c.coins(1)
    c.rollers(3, 0.45, 7)
    c.pair(3, 30, 16, land_h=2.5, mines=8)
    c.coins(2, 4)
    c.checkpoint()
    c.flat(8)
    roofed_dip(c, lead=3.5)
    c.flat(8)
    L.finish(round(c.x))
    meadow(L, -10, c.x + 60, seed=53)


@level(17, "Pipe Dream", "Lean back to land the climb.")
def pipe_dream(L):
    L.ground(-20, 760)
    c = Course(L, 10)
    c.speed(12, gap=20)
    c.pipe()
    c.rollers(3, 0.4, 7)
    deck = 5
    up = run(deck, 18)
    L.profile([(c.x, 0), (c.x + up, deck), (c.x + up + 70, deck), (c.x + up + 70 + run(deck, 16), 0)], name="Deck",
              smooth=2, comment="A raised deck carrying two pipes.")
    L.pipe(c.x + up + 12, deck)
    L.pipe(c.x + up + 46, deck)
    c.flat(up + 70 + run(deck, 16) + 12)
    c.checkpoint()
    c.speed(12, gap=20)
    c.pipe()
    c.flat(10)
    step_up(c)
    c.checkpoint()
    c.pipe()
    c.ledge(2, 10)
    c.speed(12, gap=20)
    c.hill(6, 18, 10, 16)
    c.pipe()
    c.flat(12)
    step_up(c)
    c.stairs(3, 3)
    c.pipe()
    L.finish(round(c.x + 10))
    meadow(L, -10, c.x + 60, seed=59)


@level(18, "Dominoes", "Front flip, then brake.")
def dominoes(L):
    L.ground(-20, 520)
    c = Course(L, 15)
    c.chain()
    c.coins(3)
    c.rollers(3, 0.4, 7)
    c.chain()
    c.checkpoint()
    c.kicker(3, 30, run_out=26)
    c.chain()
    c.table(1.5, 10, coins=2)
    c.checkpoint()
    c.chain()
    c.coins(2, 3)
    c.flat(6)
    roofed_dip(c, lead=3.5)
    c.chain()
    deck = 6
    x = c.x
    L.profile([(x, 0), (x + run(deck, 18), deck), (x + run(deck, 18) + 20, deck), (x + 2 * run(deck, 18) + 20, 0)],
              name="Hill", smooth=3)
    L.chain(x + run(deck, 18) + 4, deck)
    c.flat(2 * run(deck, 18) + 20 + 12)
    c.checkpoint()
    c.rollers(3, 0.45, 7)
    c.chain()
    c.coins(1, 3)
    L.finish(round(c.x + 10))
    meadow(L, -10, c.x + 60, seed=61)
    L.spinner(75, z=10)


@level(19, "Blimp Race", "Jump the deck, lean to land.")
def blimp_race(L):
    L.ground(-20, 860)
    c = Course(L, 30)
    c.coins(1)
    c.speed(12, gap=20)
    c.table(2, 12)
    c.rollers(3, 0.4, 7)
    c.checkpoint()
    c.pit_jump(2.5, 25, 13, mines=6)
    c.hill(6, 20, 12, 18)
    c.coins(1)
    c.ledge(2, 10)
    c.checkpoint()
    c.flat(8)
    hop_deck(c)
    c.rollers(4, 0.45, 7)
    c.stairs(3, 3)
    c.checkpoint()
    c.speed(12, gap=20)
    c.pair(3, 30, 15, land_h=2.5, mines=7)
    c.coins(1)
    c.valley(3, 10)
    c.flat(12)
    step_up(c)
    c.checkpoint()
    c.pit_jump(3, 30, 16, mines=8)
    c.rollers(3, 0.45, 7)
    c.table(1.5, 10)
    c.rollers(3, 0.45, 7)
    L.finish(round(c.x + 10))
    meadow(L, -10, c.x + 60, seed=67)
    L.blimp(60, y=5.5, z=20)
    L.blimp(400, y=8, z=26)


@level(20, "Fan Alley", "Back flip, jump, then brake.")
def fan_alley(L):
    L.ground(-20, 480)
    c = Course(L, 20)
    c.coins(3)
    c.rollers(3, 0.4, 7)
    c.table(1.5, 8, coins=1)
    c.checkpoint()
    c.kicker(3, 30, run_out=26, mines=6)
    c.coins(1)
    boost(c)
    hop_deck(c)
    c.checkpoint()
    steady(c)
    roofed_dip(c, lead=3.5)
    c.coins(1)
    c.rollers(3, 0.45, 7)
    c.checkpoint()
    c.kicker(2.5, 25, run_out=30, mines=5)
    L.finish(round(c.x + 10))
    meadow(L, -10, c.x + 60, seed=71)
    for k in range(7):
        L.fan(30 + 60 * k, z=6 + k % 3)


@level(21, "High Deck", "Flip twice, lean back to land.")
def high_deck(L):
    top = deck_height(21)
    L.ground(-20, 900)
    c = Course(L, 20)
    c.rollers(2, 0.4, 7)
    x = c.x
    up = run(top, 20)
    L.profile([(x, 0), (x + up, top), (x + up + 40, top)], name="Deck", bottom=0,
              comment="A deck at the respawn height of this level's first checkpoint, ending in its kicker.")
    L.checkpoint(x + up + 8, top,
                 comment="Checkpoint 0 on the deck: a continue after it drops the bike 5 cm onto the deck.")
    lip = L.kicker(x + up + 40, 2, 25, base=top)
    L.profile([(lip, 0), (lip, top)], name="DeckWall", bottom=0)
    c.x = L.landing(lip + 18, top, 30, deck=2) + 12
    c.checkpoint()
    c.rollers(3, 0.45, 7)
    c.table(1.5, 10)
    c.checkpoint()
    c.kicker(3, 30, run_out=26)
    c.valley(4, 10)
    c.hill(8, 20, 10, 18)
    c.checkpoint()
    c.flat(8)
    step_up(c)
    c.rollers(4, 0.45, 7)
    c.stairs(3, 3)
    c.checkpoint()
    c.table(2, 12)
    c.hill(5, 18, 8, 18)
    c.rollers(3, 0.4, 7)
    c.checkpoint()
    c.flat(12)
    c.kicker(3, 30, run_out=26)
    c.ledge(3, 10)
    c.rollers(3, 0.45, 7)
    L.finish(round(c.x + 10))
    rocks(L, -10, c.x + 60, seed=73)


@level(22, "Oasis Gate", "Jump, lean, then brake.")
def oasis_gate(L):
    L.ground(-20, 1100, material="Sand")
    c = Course(L, 20, material="Sand")
    c.coins(2, 4)
    c.rollers(3, 0.4, 7)
    c.table(2.5, 14, coins=1)
    c.checkpoint()
    c.speed(12, gap=20)
    c.hill(10, 20, 12, 18)
    c.coins(1)
    c.flat(6)
    # A 3.9 m deck: a hop that grazes a 4.1 m face costs the rider seconds.
    hop_deck(c, top=3.9)
    c.checkpoint()
    x = c.x
    L.valley(x, 4, 14, 40, 14, material="Sand", name="Hollow")
    L.water(x + 32, z=7)
    L.switch(x + 24, -4, barrier_x=x + 42, barrier_y=-4)
    L.coin(x + 20, -2.9, count=2, step=(4, 0))
    c.x = x + 2 * run(4, 14) + 40 + 12
    c.flat(14)
    step_up(c)
    c.stairs(3, 3)
    c.checkpoint()
    c.rollers(4, 0.45, 7)
    c.table(3, 16, coins=1)
    c.ledge(2, 12)
    c.checkpoint()
    c.hill(8, 18, 12, 16)
    c.flat(6)
    roofed_dip(c, lead=3.5)
    c.coins(2, 4)
    c.rollers(3, 0.45, 7)
    c.checkpoint()
    c.hill(12, 20, 14, 18)
    c.rollers(4, 0.45, 7)
    c.stairs(3, 3)
    L.finish(round(c.x + 10))
    desert(L, -10, c.x + 60, seed=79)


@level(23, "Mesa", "Back flip, jump, then brake.")
def mesa(L):
    top = deck_height(23)
    L.ground(-20, 480, material="Sand")
    c = Course(L, 15, material="Rock")
    c.coins(2, 4)
    c.rollers(2, 0.4, 7)
    x = c.x
    up = run(top, 20)
    L.profile([(x, 0), (x + up, top), (x + up + 70, top), (x + up + 70 + run(top, 16), 0)], material="Rock",
              name="Mesa", smooth=4, comment="The mesa's top is at the respawn height of this level's first checkpoint.")
    L.checkpoint(x + up + 14, top, comment="Checkpoint 0 on the mesa: a continue after it drops the bike 5 cm onto the top.")
    L.bumps(x + up + 24, 3, 0.4, 7, base=top, material="Rock")
    L.coin(x + up + 52, top + 1.1)
    c.x = x + up + 70 + run(top, 16) + 24
    c.checkpoint()
    c.kicker(3, 30, run_out=26)
    c.coins(1)
    c.speed(12, gap=14)
    # A 3.9 m deck: a hop that grazes a 4.1 m face costs the rider seconds.
    hop_deck(c, top=3.9)
    c.checkpoint()
    c.rollers(3, 0.45, 7)
    c.flat(6)
    roofed_dip(c, lead=3.25)
    L.finish(round(c.x + 10))
    rocks(L, -10, c.x + 60, seed=83, material="Sand")


@level(24, "Canyon", "Lean, jump, brake: no slips.")
def canyon(L):
    L.ground(-20, 1100, material="Rock")
    c = Course(L, 20, material="Rock")
    c.speed(12, gap=20)
    c.pit_jump(2.5, 25, 12, depth=6, mines=6)
    c.rollers(3, 0.45, 7)
    c.checkpoint()
    c.flat(6)
    boost(c)
    step_up(c)
    c.flat(12)
    c.pit_jump(3, 30, 14, depth=6, mines=7)
    c.ledge(2, 10)
    c.checkpoint()
    c.pair(3, 30, 16, land_h=2.5, depth=6, mines=8)
    c.valley(4, 10)
    c.rollers(4, 0.45, 7)
    c.checkpoint()
    boost(c)
    hop_deck(c)
    c.rollers(2, 0.4, 7)
    c.hill(10, 18, 12, 20)
    c.stairs(4.5, 3)
    c.checkpoint()
    c.pair(3, 30, 17, land_h=2.5, depth=6, mines=8)
    c.rollers(3, 0.45, 7)
    c.table(2, 12)
    steady(c)
    roofed_dip(c, lead=3.25)
    c.checkpoint()
    c.hill(8, 20, 12, 20)
    c.pit_jump(2.5, 25, 13, depth=6, mines=6)
    c.rollers(4, 0.45, 7)
    c.ledge(3, 10)
    L.finish(round(c.x + 10))
    rocks(L, -10, c.x + 60, seed=89)
    L.ball_pit(200, z=9)


@level(25, "Sky Bridge", "Front flip, lean, brake.")
def sky_bridge(L):
    c = Course(L, 25)
    c.coins(2, 3)
    c.speed(12, gap=20)
    x = c.x
    hi = 8
    L.profile([(x, 0), (x + run(hi, 20), hi), (x + run(hi, 20) + 60, hi)], name="Ramp", smooth=2)
    L.pipe(x + run(hi, 20) + 8, hi)
    L.bumps(x + run(hi, 20) + 30, 3, 0.4, 7, base=hi)
    a = x + run(hi, 20) + 60
    b = a + 80
    L.coin(a - 8, hi + 1.1)
    L.profile([(a, -10), (a, hi), (b, hi), (b, -10)], name="Bridge", bottom=-10, comment="The bridge over the gorge.")
    L.bumps(a + 20, 3, 0.4, 7, base=hi)
    L.coin(a + 50, hi + 1.1)
    L.profile([(b, hi), (b + run(hi, 15), 0)], name="Down", bottom=0)
    L.ground(-20, 1100, holes=[(a, b, 10)])
    c.x = b + run(hi, 15) + 12
    c.checkpoint()
    c.kicker(3, 30, run_out=26)
    c.coins(1)
    c.rollers(3, 0.45, 7)
    c.checkpoint()
    c.flat(6)
    step_up(c)
    c.table(2, 14)
    c.hill(8, 20, 10, 18)
    c.ledge(2, 10)
    c.checkpoint()
    c.rollers(4, 0.45, 7)
    c.pit_jump(2.5, 25, 12, mines=6)
    c.stairs(3, 3)
    c.valley(3, 10, gap=20)
    c.coins(1)
    c.table(1.5, 10)
    c.checkpoint()
    c.flat(6)
    roofed_dip(c, lead=3.25)
    c.rollers(4, 0.45, 7)
    c.ledge(3, 10)
    c.pit_jump(3, 30, 14, mines=7)
    c.rollers(3, 0.45, 7)
    L.finish(round(c.x + 10))
    meadow(L, -10, c.x + 60, seed=97)


@level(26, "Towers", "Lean, jump and brake in turn.")
def towers(L):
    top = deck_height(26)
    L.ground(-20, 1100)
    c = Course(L, 20)
    c.coins(2, 3)
    c.chain()
    x = c.x
    up = run(top, 20)
    L.profile([(x, 0), (x + up, top), (x + up + 40, top), (x + up + 40 + run(top, 14), 0)], name="Tower", smooth=4,
              comment="A tower whose top is at the respawn height of this level's first checkpoint.")
    L.checkpoint(x + up + 12, top, comment="Checkpoint 0 on the tower: a continue after it drops the bike 5 cm onto it.")
    L.coin(x + up + 28, top + 1.1)
    c.x = x + up + 40 + run(top, 14) + 24
    c.rollers(3, 0.3, 7)
    c.checkpoint()
    c.speed(12, gap=20)
    c.flat(10)
    boost(c)
    step_up(c)
    c.coins(1)
    c.rollers(3, 0.45, 7)
    c.checkpoint()
    c.hill(12, 22, 14, 20)
    c.coins(1)
    c.stairs(4.5, 3)
    c.ledge(2, 10)
    c.checkpoint()
    boost(c)
    hop_deck(c)
    c.hill(6, 20, 10, 20)
    c.rollers(4, 0.45, 7)
    c.checkpoint()
    steady(c)
    roofed_dip(c, lead=3.25)
    c.valley(4, 10, gap=20)
    c.coins(1)
    c.ledge(1.5, 10)
    c.checkpoint()
    c.pit_jump(2.5, 25, 12, mines=6)
    c.rollers(3, 0.45, 7)
    c.ledge(2, 10)
    L.finish(round(c.x + 10))
    meadow(L, -10, c.x + 60, seed=101)


@level(27, "Mine Mountain", "Lean, back flip, then jump.")
def mine_mountain(L):
    L.ground(-20, 520, material="Rock")
    c = Course(L, 15, material="Rock")
    c.coins(3)
    c.kicker(2, 25, run_out=26, mines=3)
    c.checkpoint()
    x = c.x
    hi = 10
    L.profile([(x, 0), (x + run(hi, 22), hi), (x + run(hi, 22) + 36, hi), (x + run(hi, 22) + 36 + run(hi, 20), 0)],
              material="Rock", name="Mountain", smooth=3)
    L.coin(x + run(hi, 22) + 6, hi + 1.1, count=4, step=(6, 0))
    c.x = x + run(hi, 22) + 36 + run(hi, 20) + 12
    step_up(c)
    c.coins(1)
    c.checkpoint()
    c.table(2, 10, coins=1)
    c.kicker(3, 30, run_out=26, mines=5)
    c.checkpoint()
    c.coins(3, 3)
    c.flat(4)
    hop_deck(c)
    L.finish(round(c.x + 10))
    rocks(L, -10, c.x + 60, seed=103)


@level(28, "Summit", "Flip, lean, jump, brake.")
def summit(L):
    top = deck_height(28)
    L.ground(-20, 1100, material="Rock")
    c = Course(L, 20, material="Rock")
    c.speed(12, gap=20)
    x = c.x
    pts = [(x, 0), (x + 30, 8), (x + 60, top), (x + 110, top), (x + 146, top - 8), (x + 190, 0)]
    L.profile(pts, material="Rock", name="Mountain", smooth=2,
              comment="The summit is at the respawn height of this level's first checkpoint.")
    L.checkpoint(x + 80, top, comment="Checkpoint 0 at the summit: a continue after it drops the bike 5 cm onto it.")
    L.bumps(x + 86, 3, 0.4, 7, base=top, material="Rock")
    c.x = x + 190 + 12
    c.switch()
    c.checkpoint()
    c.kicker(3, 30, run_out=26)
    c.rollers(3, 0.45, 7)
    c.checkpoint()
    c.flat(6)
    boost(c)
    step_up(c)
    c.pair(2.5, 25, 10, land_h=2)
    boost(c)
    hop_deck(c)
    c.checkpoint()
    c.stairs(4.5, 3)
    c.rollers(4, 0.45, 7)
    c.ledge(2, 10)
    c.checkpoint()
    c.flat(6)
    boost(c)
    hop_deck(c)
    c.table(2, 12)
    c.rollers(3, 0.4, 7)
    c.checkpoint()
    steady(c)
    roofed_dip(c, lead=3.25)
    c.rollers(4, 0.45, 7)
    L.finish(round(c.x + 10))
    rocks(L, -10, c.x + 60, seed=107)


@level(29, "Grand Finale", "Everything at once: go!")
def grand_finale(L):
    L.ground(-20, 1200)
    c = Course(L, 20)
    c.coins(2, 3)
    c.speed(12, gap=20)
    c.pipe()
    c.checkpoint()
    c.kicker(3, 30, run_out=26)
    c.switch()
    c.checkpoint()
    c.coins(1)
    c.flat(6)
    boost(c)
    step_up(c)
    boost(c)
    # The decks stand 3.9 m high here: after this much riding the flight off a
    # hop varies, and a flight that grazes a 4.1 m face loses the rider seconds.
    hop_deck(c, top=3.9)
    c.checkpoint()
    c.kicker(3, 30, run_out=26)
    c.pit_jump(2.5, 25, 12, mines=6)
    c.coins(1)
    c.chain()
    c.coins(1)
    c.valley(4, 10)
    c.checkpoint()
    c.flat(8)
    boost(c)
    hop_deck(c, top=3.9)
    c.rollers(4, 0.45, 7)
    c.checkpoint()
    c.flat(6)
    c.rollers(2, 0.4, 7)
    c.flat(8)
    c.rollers(2, 0.4, 7)
    c.ledge(2, 10)
    c.checkpoint()
    steady(c)
    roofed_dip(c, lead=3.25)
    c.rollers(4, 0.45, 7)
    c.pit_jump(3, 30, 14, mines=7)
    L.finish(round(c.x + 10))
    meadow(L, -10, c.x + 60, seed=109)
    L.spinner(60, z=10)
    L.fan(160, z=7)
    L.water(300, z=9)
    L.blimp(60, y=5.5, z=20)


# ------------------------------------------------------------------ main --

class LevelError(Exception):
    """A level description that breaks a rule; the message names the level."""


# --------------------------------------------------------------- practice --

PRACTICE_TITLE = "Practice"
PRACTICE_FLAT = 240.0  # flat ground from the start: a coast from top speed for 10 s fits on it


def practice(L):
    """The practice track: a free ride over one of each thing a rider
    learns, far enough apart to stop between them. No checkpoints, no finish:
    the ride ends at the wall. Returns the x of the kicker's lip."""
    L.ground(-20, 800, material="Ground")
    # Level 1's first kicker (6 m, a 36 degree lip) at the end of the flat,
    # met at top speed as there; its landing is flat ground, about 35 m past
    # the lip at top speed. The flip sweep leans off these two.
    lip = L.kicker(PRACTICE_FLAT, 6, 36)
    # Its second kicker (4 m, a 34 degree lip) past the first one's landing,
    # met at top speed again.
    lip2 = L.kicker(lip + 75, 4, 34)
    x = lip2 + 90
    for deg in (25, 30, 36):
        # A climb of 3 m at `deg` degrees, rounded only at its foot and crest,
        # then a gentle way down and 25 m of flat to stop on before the next.
        L.hill(x, 3, deg, 6, 12, material="Track", name=f"Slope{deg}", smooth=0.6)
        x += run(3, deg) + 6 + run(3, 12) + 25
    L.box(x, x + 25, 0.3, material="Track", bottom=0.0, name="Step",
          comment="A step up of 0.3 m (nearly the wheel's radius) and down again 25 m on.")
    x += 55
    L.pit(x, x + 1.4, 1.5)
    x += 35
    L.box(x, x + 1.5, 2.9, material="Hazard", bottom=2.55, name="LowBeam",
          comment="A low beam to ride under: 2.55 m up, clear of the rider sitting, hit by a hop or a wheelie.")
    for z in (-2.7, 2.7):
        L.add({"name": L.name("BeamPost"), "position": vec(x + 0.75, 1.275, z), "scale": vec(0.3, 2.55, 0.3),
               "components": [{"type": "MeshRenderer", "mesh": "Box", "material": "Metal"}]})
    meadow(L, -10, 780, seed=5)
    return lip


def build_practice():
    L = Level(PRACTICE_TITLE, PRACTICE_TITLE, "")
    practice(L)
    L.comment = ("The practice track: a free ride with no objectives. From the start "
                 f"{PRACTICE_FLAT:g} m of flat ground, the first level's two kickers (6 and 4 m), slopes of 25, 30 and 36 degrees, "
                 "a 0.3 m step, a gap to hop and a low beam to ride under.")
    node = L.json()
    node = {"name": PRACTICE_TITLE, "comment": node["comment"], "theme": WORLD_OF["Practice"],
            **{k: v for k, v in node.items() if k not in ("name", "comment")}}
    check_practice(L, node)
    return L, node


def check_practice(L, node):
    """The rules the practice track keeps: flat from the start, walls at both
    ends, nothing hanging below the floor."""
    track = node["children"][0]
    ground = Surface(track)
    for k in range(int(PRACTICE_FLAT / 0.25) + 5):
        x = -1 + k * 0.25
        y = ground.top(x)
        if x <= PRACTICE_FLAT and (y is None or abs(y) > 1e-3):
            raise LevelError(f"Practice: the ground's top at x = {x:g} is {y}, not 0")
    for name in ("StartWall", "EndWall"):
        if not any(n.get("name", "").startswith(name) for n in track["children"]):
            raise LevelError(f"Practice: no {name}")


RULES_CPP = os.path.join(TOP, "game", "play", "rules.cpp")


def read_rules(path=RULES_CPP):
    """The game's objective table and fixed respawns, read from the game's
    own source so the builder and the game cannot disagree: OBJECTIVES by
    level index (coins, seconds, front flip, back flip) and FIXED_RESPAWN
    {index: (dx, height of the bike's root)} for the first checkpoint."""
    with open(path) as f:
        src = f.read()
    table = re.search(r"kObjectives\{\{(.*?)\}\};", src, re.S)
    if not table:
        raise LevelError(f"{path}: no kObjectives table")
    rows = re.findall(r"\{\s*(\d+)\s*,\s*(\d+)\s*,\s*(true|false)\s*,\s*(true|false)\s*\}", table.group(1))
    if len(rows) != 30:
        raise LevelError(f"{path}: kObjectives has {len(rows)} rows, not 30")
    objectives = [(int(c), int(t), int(f == "true"), int(b == "true")) for c, t, f, b in rows]
    body = re.search(r"Respawn respawnOf\(.*?\n\}", src, re.S)
    if not body:
        raise LevelError(f"{path}: no respawnOf")
    # the switch is on the level index (the "Levels" setting)
    fixed = {int(n): (int(dx), int(y)) for n, dx, y in
             re.findall(r"case (\d+):\s*return \{(-?\d+), (-?\d+)\};", body.group(0))}
    return objectives, fixed


OBJECTIVES, FIXED_RESPAWN = read_rules()
FIRST_TITLE = "First Ride"  # Level_0.json is made by hand

def objectives_text(index):
    coins, secs, front, back = OBJECTIVES[index]
    parts = []
    if coins:
        parts.append(f"{coins} coins")
    if secs:
        parts.append(f"{secs} s")
    if front:
        parts.append("front flip")
    if back:
        parts.append("back flip")
    return ", ".join(parts)


def title_of(index):
    return LEVELS[index][0] if index in LEVELS else FIRST_TITLE


def finish_x(index):
    """The finish line's x, read from the level file."""
    with open(os.path.join(TOP, "content", "Levels", f"Level_{index}.json")) as f:
        node = json.load(f)
    stack = [node]
    while stack:
        n = stack.pop()
        if n.get("tag") == "FinishTrigger":
            return n["position"][0]
        stack += n.get("children", [])
    raise LevelError(f"Level_{index}: no finish")


def script_time(index, required=True):
    """The finish time its winning script records in its header (None when
    the script is missing and not `required`)."""
    path = os.path.join(TOP, "tests", "levels", f"Level_{index}.script")
    if not required and not os.path.exists(path):
        return None
    with open(path) as f:
        m = re.search(r"The finish comes ([0-9.]+) s after", f.read())
    if not m:
        raise LevelError(f"{path}: no finish time in its header")
    return float(m.group(1))


# ------------------------------------------------------------------ rules --

FLAT_MAX = 40.0  # the longest flat stretch with nothing to ride
UNTIMED_LENGTH = (250.0, 450.0)  # an untimed level's finish, metres from the start
PROPS_DIR = os.path.join(TOP, "content", "Props")

# Track props a rider meets on the ground (template -> x extent around its
# position): they make a flat stretch something to ride.
RIDDEN = {"Props/Mine": (-0.6, 0.6), "Props/Pipe": (-6, 6), "Props/Chain": (0, 8.5), "Props/Switch": (-1, 1),
          "Props/Barrier": (-1, 1), "Props/MirrorFloor": (-12, 12), "Props/SeeSaw": (-6, 6)}


def walk(node, path=""):
    """Every node of a tree with its path of names."""
    here = f"{path}/{node.get('name', '?')}"
    yield node, here
    for c in node.get("children", []):
        yield from walk(c, here)


def template_has(template, kind, seen=()):
    """The path inside Props/<template> (through its own templates) of a
    component of `kind`, or None."""
    name = template.split("/", 1)[-1]
    if name in seen:
        raise LevelError(f"template {template} includes itself")
    path = os.path.join(PROPS_DIR, f"{name}.json")
    try:
        with open(path) as f:
            root = json.load(f)
    except OSError as e:
        raise LevelError(f"template {template}: {e.strerror}") from None
    return node_has(root, kind, seen + (name,), template)


def node_has(root, kind, seen=(), at=""):
    for n, p in walk(root, at):
        if any(c.get("type") == kind for c in n.get("components", [])):
            return p
        if "template" in n:
            inner = template_has(n["template"], kind, seen)
            if inner:
                return f"{p} -> {inner}"
    return None


class Surface:
    """The top of the riding ground (boxes and convex pieces of "Track")
    along x, for the rule checks."""

    def __init__(self, track):
        self.boxes = []  # (x0, x1, top)
        self.polys = []  # [(x, y), ...] of each convex piece
        for n, _ in walk(track):
            comps = n.get("components", [])
            types = {c.get("type") for c in comps}
            if "BoxCollider" in types and "scale" in n and not any(c.get("isTrigger") for c in comps):
                if n.get("rotation"):
                    continue
                (x, y, _), (w, h, _) = n["position"], n["scale"]
                self.boxes.append((x - w / 2, x + w / 2, y + h / 2))
            for c in comps:
                if c.get("type") == "ConvexCollider":
                    pts = sorted({(p[0], p[1]) for p in c["points"]})
                    self.polys.append(pts)

    def top(self, x):
        """The highest surface at x (None over a hole)."""
        best = None
        for x0, x1, t in self.boxes:
            if x0 - 1e-6 <= x <= x1 + 1e-6 and (best is None or t > best):
                best = t
        for pts in self.polys:
            xs = [p[0] for p in pts]
            if not (min(xs) - 1e-6 <= x <= max(xs) + 1e-6):
                continue
            for i, (ax, ay) in enumerate(pts):
                for bx, by in pts[i + 1:]:
                    if abs(bx - ax) < 1e-9:
                        y = max(ay, by) if abs(x - ax) < 1e-6 else None
                    elif min(ax, bx) - 1e-6 <= x <= max(ax, bx) + 1e-6:
                        y = ay + (by - ay) * (x - ax) / (bx - ax)
                    else:
                        y = None
                    if y is not None and (best is None or y > best):
                        best = y
        return best


def check(index, L, node):
    """Raises LevelError when level `index` breaks one of the rules every
    level keeps."""
    def fail(msg):
        raise LevelError(f"Level_{index} ({L.title}): {msg}")

    if node.get("theme") != WORLD_OF[index]:
        fail(f"its root's \"theme\" is {node.get('theme')!r}, not {WORLD_OF[index]!r} (the world table)")
    if WORLD_OF[index] not in WORLDS:
        fail(f"world {WORLD_OF[index]!r} is none of {', '.join(WORLDS)}")
    track = node["children"][0]
    if L.checkpoints < 2:
        fail("fewer than two checkpoints")
    if L.finish_x is None:
        fail("no finish")
    want_coins = OBJECTIVES[index][0]
    if L.coins < want_coins:
        fail(f"{L.coins} coins, fewer than its target of {want_coins}")
    cps = [n for n in track["children"] if n.get("tag") == "CheckPoint"]
    ids = [next(c["checkpoint_id"] for c in n["components"] if c["type"] == "CheckPoint") for n in cps]
    xs = [n["position"][0] for n in cps]
    if ids != list(range(len(cps))) or xs != sorted(xs):
        fail(f"checkpoints out of order: ids {ids} at x {xs}")
    if L.finish_x <= xs[-1]:
        fail(f"checkpoint {len(xs) - 1} at x = {xs[-1]} is not before the finish at {L.finish_x}")
    secs = OBJECTIVES[index][1]
    lo, hi = UNTIMED_LENGTH
    if not secs and not lo <= L.finish_x <= hi:
        fail(f"an untimed level {L.finish_x:g} m long, not {lo:g} to {hi:g} m")

    ground = Surface(track)

    def level_at(what, x0, x1, want):
        for k in range(int(round((x1 - x0) / 0.25)) + 1):
            x = x0 + k * 0.25
            y = ground.top(x)
            if y is None or abs(y - want) > 1e-3:
                fail(f"{what}: the ground's top at x = {x:g} is {'missing' if y is None else f'{y:g}'}, "
                     f"not {want:g}")

    level_at("the start", -1, 3, 0.0)
    for k, n in enumerate(cps):
        x, y = n["position"][0], n["position"][1]
        if k == 0 and index in FIXED_RESPAWN:
            dx, root = FIXED_RESPAWN[index]
            want = deck_height(index)
            if abs(y - want) > 1e-6:
                fail(f"checkpoint 0 at height {y:g}, not on its respawn deck at {want:g}")
            level_at("the respawn deck of checkpoint 0", x + dx, x + dx + 1.5, want)
        else:
            if abs(y) > 1e-6:
                fail(f"checkpoint {k} at height {y:g}, not 0")
            level_at(f"checkpoint {k}", x, x + 3, 0.0)

    # The floor ends in a wall past the finish, and nothing lies beyond it.
    walls = [n for n in track["children"] if n.get("name", "").startswith("EndWall")]
    if not walls:
        fail("the floor does not end in a wall")
    wall_x = walls[-1]["position"][0]
    if wall_x < L.finish_x + 30:
        fail(f"the end wall at x = {wall_x:g} is too close to the finish at {L.finish_x:g}")
    if any(x1 > wall_x + 1 for _, x1, _ in ground.boxes):
        fail(f"the floor runs on past its end wall at x = {wall_x:g}")
    # ... and begins in one, behind the start, for a bike that rolls back.
    starts = [n for n in track["children"] if n.get("name", "").startswith("StartWall")]
    if not starts:
        fail("the floor does not begin with a wall")
    start_x = starts[0]["position"][0]
    if start_x > -5:
        fail(f"the start wall at x = {start_x:g} stands too close behind the start")
    if any(x0 < start_x - 1 for x0, _, _ in ground.boxes):
        fail(f"the floor runs on before its start wall at x = {start_x:g}")

    # No long flat stretch without something to ride: the surface must
    # change height, or a ridden prop or speed zone must lie on it.
    busy = []
    for n in track["children"]:
        t = n.get("template")
        if t in RIDDEN:
            a, b = RIDDEN[t]
            sx = n.get("scale", [1])[0]
            busy.append((n["position"][0] + a * sx, n["position"][0] + b * sx))
        elif n.get("tag") == "SpeedTriger":
            size = next(c["size"] for c in n["components"] if c["type"] == "BoxCollider")
            busy.append((n["position"][0] - size[0] / 2, n["position"][0] + size[0] / 2))
    step = 0.5
    run_from, prev = 0.0, ground.top(0.0)
    x = step
    while x <= L.finish_x + 1e-6:
        y = ground.top(x)
        flat = y is not None and prev is not None and abs(y - prev) < 1e-4
        if not flat or any(a <= x <= b for a, b in busy):
            run_from = x
        elif x - run_from > FLAT_MAX:
            fail(f"a flat stretch of more than {FLAT_MAX:g} m with nothing to ride from x = {run_from:g}")
        prev = y
        x += step

    spawner = node_has(node, "spawner")
    if spawner:
        fail(f"a ball spawner at {spawner} (keep spawners on the props level)")


def check_hand_made(index=0):
    """Checks the hand-made level file against the same rules."""
    path = os.path.join(TOP, "content", "Levels", f"Level_{index}.json")
    with open(path) as f:
        node = json.load(f)

    class Described:
        title = FIRST_TITLE
        coins = 0
        checkpoints = 0
        finish_x = None

    L = Described()
    for n, _ in walk(node["children"][0]):
        if n.get("template") == "Props/Coin":
            L.coins += n.get("repeat", {}).get("count", 1)
        elif n.get("tag") == "CheckPoint":
            L.checkpoints += 1
        elif n.get("tag") == "FinishTrigger":
            L.finish_x = n["position"][0]
    check(index, L, node)


def medal_times(t, limit=0):
    """Gold, silver and bronze times from the winning run's time t, on half
    seconds up: gold 2 % over it (the whole level ridden as cleanly as the
    winning run: no hesitation, no wasted braking), silver 15 % and bronze
    45 % over (a finish with some slack). On a timed level (limit seconds) no
    medal lies past the time limit: bronze is at most half a second under it
    and silver under bronze."""
    gold, silver, bronze = math.ceil(t * 1.02 * 2) / 2, math.ceil(t * 1.15 * 2) / 2, math.ceil(t * 1.45 * 2) / 2
    if limit:
        bronze = min(bronze, limit - 0.5)
        silver = min(silver, bronze - 0.5)
    if not gold < silver < bronze:
        raise LevelError(f"medal times {gold}, {silver}, {bronze} from a {t} s run do not rise")
    return gold, silver, bronze


def build(index):
    title, hint, fn = LEVELS[index]
    L = Level(index, title, "")
    fn(L)
    L.comment = f"Level {index + 1}, \"{title}\". {hint}"
    node = L.json()
    node = {"name": node["name"], "comment": node["comment"], "theme": WORLD_OF[index],
            **{k: v for k, v in node.items() if k not in ("name", "comment")}}
    check(index, L, node)
    t = script_time(index, required=False)
    if t is not None:
        gold, silver, bronze = medal_times(t, OBJECTIVES[index][1])
        node = {"name": node["name"], "comment": node["comment"], "theme": node["theme"],
                "components": [{"type": "MedalTimes", "gold": gold, "silver": silver, "bronze": bronze}],
                "children": node["children"]}
    return L, node


def main(argv):
    if argv[:1] == ["--labels"]:
        for index in range(30):
            print(f"Level {index + 1}  {title_of(index)}  ({objectives_text(index)})")
        return
    if argv[:1] == ["--readme"]:
        print("| Level | Track | Objectives | Length | Winning run |")
        print("|---|---|---|---|---|")
        for index in range(30):
            secs = OBJECTIVES[index][1]
            t = script_time(index)
            left = f" ({100 * (1 - t / secs):.0f}% of the time left)" if secs else ""
            print(f"| {index + 1} | {title_of(index)} | {objectives_text(index)} | {finish_x(index):g} m | "
                  f"{t:.1f} s{left} |")
        return
    out = os.path.join(TOP, "content", "Levels")
    if argv[:1] == ["--out"]:
        if len(argv) < 2:
            raise SystemExit("usage: build_levels.py --out DIR [INDEX ...]")
        out = argv[1]
        argv = argv[2:]
        os.makedirs(out, exist_ok=True)
    wanted = [int(a) for a in argv if a != "Practice"] or sorted(LEVELS)
    if not argv:
        check_hand_made()
    for index in wanted:
        if index not in LEVELS:
            raise SystemExit(f"build_levels.py: no level index {index}")
    if not argv or argv == ["Practice"]:
        L, node = build_practice()
        with open(os.path.join(out, "Practice.json"), "w") as f:
            f.write(dump(node))
        print(f"Practice: the kickers' lips at x = {', '.join(f'{k:.2f}' for k in L.kickers)}, "
              f"the wall at x = {L.base['x1']:g}")
        if argv:
            return
    for index in wanted:
        L, node = build(index)
        with open(os.path.join(out, f"Level_{index}.json"), "w") as f:
            f.write(dump(node))
        print(f"Level_{index}: {L.title}, {L.coins} coins, {L.checkpoints} checkpoints, finish at x = {L.finish_x}, "
              f"props: {', '.join(sorted(L.props))}")


if __name__ == "__main__":
    try:
        main(sys.argv[1:])
    except LevelError as e:
        raise SystemExit(f"build_levels.py: {e}")
