#!/usr/bin/env python3
"""Writes content/Levels/Level_1.json .. Level_29.json from the track
descriptions below (Level_0.json is hand-made and left alone).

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
from track import Level, dump  # noqa: E402

TOP = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

def deck_height(index):
    """The deck under a fixed respawn: the bike's wheels rest 2.05 above its
    root, and it drops 5 cm onto the deck."""
    return FIXED_RESPAWN[index][1] + 2.05 - 0.05


# ---------------------------------------------------------------- scenery --

def meadow(L, x0, x1, seed=1, z=(8, 16)):
    r = seed
    x = x0
    while x < x1:
        r = (r * 1103515245 + 12345) % 2147483648
        h = 2 + (r % 5)
        L.tree(x, z[0] + (r >> 8) % (z[1] - z[0]), height=h)
        x += 14 + (r >> 4) % 18


def desert(L, x0, x1, seed=1):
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
    r = seed
    x = x0
    while x < x1:
        r = (r * 1103515245 + 12345) % 2147483648
        L.rock(x, 6 + (r >> 8) % 10, size=1.5 + (r >> 5) % 4, material=material)
        x += 10 + (r >> 4) % 15


LEVELS = {}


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


@level(1, "Dune Dash", "Keep the throttle open.")
def dune_dash(L):
    L.ground(-20, 760, material="Sand")
    L.hill(40, 4, 13, 12, 13, material="Sand", name="Dune")
    L.hill(112, 7, 16, 14, 14, material="Sand", name="Dune")
    L.checkpoint(205)
    L.speed_zone(218, 12)
    L.hill(250, 10, 18, 20, 16, material="Sand", name="BigDune")
    L.hill(360, 5, 14, 14, 14, material="Sand", name="Dune")
    L.checkpoint(450)
    L.kicker(478, 2, 25)
    L.hill(540, 8, 16, 22, 15, material="Sand", name="Dune")
    L.finish(680)
    desert(L, -10, 740, seed=3)
    L.spinner(190, z=9)
    L.spinner(430, z=12)


@level(2, "Mirror Yard", "Lean forward off the tower.")
def mirror_yard(L):
    L.ground(-20, 330, material="DarkGrey", mirror=(16, 40))
    L.mirror(16, length=24)
    L.coin(20, 1.1, count=5)
    L.pipe(62)
    L.checkpoint(92)
    deck = 2.5
    L.profile([(110, 0), (110 + run(deck, 20), deck), (155, deck), (155, 0)], material="Metal", name="Tower",
              comment="A ramp tower: up to a deck with the kicker at its end and a sheer drop behind.")
    L.kicker(155 - 11.196, 3, 30, base=deck)
    L.checkpoint(225)
    L.table(245, 1.2, 12, 12, 12, material="Metal")
    L.coin(252, 2.3, count=3, step=(3, 0))
    L.finish(295)
    yard(L, -10, 310, seed=5)


@level(3, "Domino Dunes", "A coin waits atop the mesa.")
def domino_dunes(L):
    L.ground(-20, 960, material="Sand")
    L.chain(24)
    L.coin(48, 1.1)
    L.hill(80, 10, 20, 60, 25, material="Rock", name="Mesa")
    L.coin(150, 11.1)
    L.checkpoint(230)
    L.speed_zone(250, 12)
    L.kicker(300, 2.5, 25)
    L.checkpoint(380)
    L.chain(400)
    L.hill(430, 6, 15, 18, 15, material="Sand", name="Dune")
    L.hill(520, 9, 17, 25, 16, material="Sand", name="Dune")
    L.checkpoint(650)
    L.bumps(670, 3, 0.5, 14, material="Sand")
    L.table(730, 3, 20, 30, 20, material="Sand")
    L.coin(810, 1.1)
    L.finish(860)
    desert(L, -10, 940, seed=7)


@level(4, "Fan Kicker", "Lean back off the dock.")
def fan_kicker(L):
    L.ground(-20, 270, material="DarkGrey")
    L.coin(18, 1.1, count=5)
    L.checkpoint(55)
    dock = 0.8
    L.profile([(65, 0), (65 + run(dock, 15), dock), (110, dock), (110, 0)], material="Metal", name="Dock",
              comment="A loading dock with the kicker at its end.")
    L.kicker(110 - 11.196, 3, 30, base=dock)
    L.mine(118, count=4, step=1.5)
    L.checkpoint(175)
    L.table(193, 1, 10, 8, 10, material="Metal")
    L.finish(235)
    yard(L, -10, 250, seed=2)
    L.fan(40, z=7)
    L.fan(130, z=6)


@level(5, "Switchback", "Ride over the switch first.")
def switchback(L):
    L.ground(-20, 780)
    L.speed_zone(16, 12)
    L.kicker(55, 3, 30)
    L.checkpoint(125)
    s = run(3, 20)
    L.profile([(150, 0), (150 + s, 3), (168, 3), (168 + s, 6), (186, 6), (186 + s, 9), (215, 9), (215 + run(9, 20), 0)],
              name="Steps", comment="Three steps up and a long way down.")
    L.switch(262, barrier_x=277)
    L.kicker(305, 3, 30)
    L.checkpoint(380)
    L.hill(405, 5, 16, 16, 16, name="Hill")
    L.bumps(470, 2, 0.5, 14)
    L.checkpoint(520)
    L.valley(540, 4, 14, 20, 14, name="Valley")
    L.hill(620, 8, 18, 20, 16, name="Hill")
    L.finish(720)
    meadow(L, -10, 760, seed=11)


@level(6, "Oasis Trek", "Coins on the dune and hollow.")
def oasis_trek(L):
    L.ground(-20, 1180, material="Sand")
    L.coin(30, 1.1, count=2, step=(4, 0))
    L.table(60, 3, 18, 25, 18, material="Sand")
    L.coin(90, 4.1)
    L.checkpoint(140)
    L.hill(160, 15, 18, 30, 14, material="Sand", name="GreatDune")
    L.coin(220, 16.1)
    L.checkpoint(330)
    L.dip([(350, 0), (350 + run(3, 12), -3), (400, -3), (400 + run(3, 12), 0)], material="Sand", name="Hollow",
          comment="The oasis hollow.")
    L.water(385, z=7)
    L.coin(390, -1.9)
    L.speed_zone(440, 12)
    L.kicker(480, 3, 25)
    L.checkpoint(580)
    L.bumps(600, 3, 0.6, 16, material="Sand")
    L.table(680, 4, 20, 40, 20, material="Sand")
    L.coin(710, 5.1)
    L.checkpoint(790)
    L.hill(820, 11, 20, 30, 16, material="Sand", name="BigDune")
    L.kicker(960, 2.5, 25)
    L.coin(1050, 1.1)
    L.finish(1100)
    desert(L, -10, 1160, seed=13)


@level(7, "Twin Dunes", "Flip off both dune kickers.")
def twin_dunes(L):
    L.ground(-20, 1060, material="Sand")
    L.table(30, 1.5, 15, 10, 15, material="Sand")
    L.pipe(75)
    L.checkpoint(110)
    dune = 3
    x = 135 + run(dune, 16)
    L.profile([(135, 0), (x, dune), (x + 36, dune), (x + 36 + run(dune, 12), 0)], material="Sand", name="Dune", smooth=3,
              comment="A dune with a kicker at the end of its top.")
    L.kicker(x + 36 - 3 - 11.196, 3, 30, base=dune)
    L.checkpoint(310)
    L.speed_zone(330, 12)
    L.table(370, 3, 20, 25, 20, material="Sand")
    L.checkpoint(460)
    x = 485 + run(dune, 16)
    L.profile([(485, 0), (x, dune), (x + 36, dune), (x + 36 + run(dune, 12), 0)], material="Sand", name="Dune", smooth=3,
              comment="A dune with a kicker at the end of its top.")
    L.kicker(x + 36 - 3 - 11.196, 3, 30, base=dune)
    L.checkpoint(660)
    L.bumps(680, 3, 0.5, 14, material="Sand")
    L.hill(760, 7, 16, 20, 16, material="Sand", name="Dune")
    L.checkpoint(880)
    L.hill(900, 10, 18, 20, 16, material="Sand", name="Dune")
    L.finish(1010)
    desert(L, -10, 1040, seed=17)


@level(8, "Minefield", "Fly over the mines flat out.")
def minefield(L):
    L.ground(-20, 440, material="DarkGrey")
    L.coin(20, 1.1)
    e = L.kicker(40, 2, 25)
    L.mine(e + 6, count=4, step=1.6)
    L.coin(80, 1.1)
    L.checkpoint(100)
    L.table(120, 2.5, 20, 10, 20, material="Metal")
    L.mine(131, 2.5, count=2, step=1.6)
    L.coin(175, 1.1)
    L.checkpoint(195)
    stack = 1.2
    L.profile([(205, 0), (205 + run(stack, 18), stack), (247, stack), (247, 0)], material="Metal", name="Stack",
              comment="A stack with the kicker at its end.")
    L.kicker(247 - 11.196, 3, 30, base=stack)
    L.mine(256, count=6, step=2)
    L.checkpoint(330)
    L.coin(350, 1.1)
    L.finish(390)
    yard(L, -10, 420, seed=19)


@level(9, "Pipeline", "Re-press after speed strips.")
def pipeline(L):
    L.ground(-20, 1180)
    L.pipe(30)
    L.speed_zone(60, 12)
    L.profile([(100, 0), (100 + run(6, 18), 6), (250, 6), (250 + run(6, 16), 0)], name="Deck",
              comment="A raised deck carrying a pipe.")
    L.pipe(150, 6)
    L.checkpoint(300)
    L.kicker(330, 2.5, 25)
    L.checkpoint(420)
    L.chain(440)
    L.hill(470, 10, 20, 28, 16, name="Hill")
    L.speed_zone(580, 12)
    L.pipe(620)
    L.checkpoint(660)
    L.bumps(680, 3, 0.5, 14)
    L.profile([(750, 0), (750 + run(5, 18), 5), (890, 5), (890 + run(5, 16), 0)], name="Deck")
    L.pipe(800, 5)
    L.checkpoint(940)
    L.kicker(960, 3, 30)
    L.finish(1080)
    meadow(L, -10, 1160, seed=23)
    L.blimp(60, y=5.5, z=20)


@level(10, "Pinwheel Park", "Keep moving past pinwheels.")
def pinwheel_park(L):
    L.ground(-20, 1040)
    L.coin(25, 1.1, count=2, step=(3, 0))
    L.hill(50, 4, 15, 15, 15, name="Hill")
    L.checkpoint(110)
    L.kicker(140, 3, 30)
    L.checkpoint(220)
    L.chain(240)
    L.coin(260, 1.1)
    L.hill(290, 12, 20, 30, 20, name="Hill")
    L.coin(340, 13.1)
    L.spinner(340, z=6, y=12)
    L.checkpoint(440)
    L.bumps(460, 3, 0.5, 14)
    L.hill(540, 7, 18, 24, 18, name="Hill")
    L.spinner(580, z=6, y=7)
    L.coin(640, 1.1)
    L.checkpoint(680)
    L.kicker(710, 2.5, 25)
    L.checkpoint(800)
    L.valley(820, 5, 15, 25, 15, name="Valley")
    L.hill(900, 6, 16, 20, 16, name="Hill")
    L.finish(990)
    meadow(L, -10, 1020, seed=29)
    for x in (60, 180, 470, 760):
        L.spinner(x, z=9 + (x % 4))


@level(11, "Ridge Run", "Brake before the big rollers.")
def ridge_run(L):
    L.ground(-20, 960, material="Rock")
    L.coin(30, 1.1)
    L.table(50, 2, 15, 15, 15, material="Rock")
    L.checkpoint(110)
    L.bumps(130, 4, 0.8, 10, material="Rock")
    L.coin(200, 1.1)
    L.profile([(220, 0), (245, 9), (262, 13), (285, 6), (300, 10), (330, 0)], material="Rock", name="Ridge",
              comment="A jagged ridge.")
    L.coin(260, 14.1)
    L.checkpoint(390)
    L.kicker(420, 2.5, 25)
    L.coin(500, 1.1)
    L.checkpoint(550)
    L.bumps(570, 5, 0.6, 12, material="Rock")
    L.profile([(660, 0), (685, 9), (700, 12), (725, 5), (745, 8), (770, 0)], material="Rock", name="Ridge")
    L.coin(800, 1.1)
    L.finish(860)
    rocks(L, -10, 940, seed=31)
    L.spinner(90, z=10)


@level(12, "Ball Pit", "Three coins crest the table.")
def ball_pit(L):
    L.ground(-20, 420)
    L.coin(18, 1.1, count=4)
    L.ball_pit(45, z=7)
    L.checkpoint(60)
    L.table(80, 1.5, 15, 10, 15)
    L.coin(88, 3.2, count=3)
    L.checkpoint(140)
    L.kicker(165, 3, 30)
    L.checkpoint(250)
    L.coin(270, 1.1, count=3)
    L.finish(320)
    meadow(L, -10, 400, seed=37)


@level(13, "Switch Valley", "Roll slowly onto the switch.")
def switch_valley(L):
    L.ground(-20, 1020)
    L.table(40, 2, 15, 15, 15)
    L.checkpoint(100)
    L.kicker(130, 3, 30)
    L.checkpoint(210)
    L.profile([(230, 0), (252, 8), (290, 8), (290 + run(8, 30), 0)], name="Hill")
    L.dip([(303.9, 0), (303.9 + run(6, 30), -6), (340, -6), (340 + run(6, 18), 0)], name="Valley",
          comment="The valley: the switch lies on its floor.")
    L.switch(318, -6, barrier_x=336, barrier_y=-6)
    L.checkpoint(380)
    L.speed_zone(400, 12)
    L.table(450, 3, 20, 25, 20)
    L.checkpoint(540)
    L.bumps(560, 3, 0.5, 14)
    L.hill(640, 6, 16, 20, 16, name="Hill")
    L.checkpoint(760)
    L.kicker(790, 2.5, 25)
    L.hill(870, 10, 20, 20, 18, name="Hill")
    L.finish(960)
    meadow(L, -10, 1000, seed=41)
    L.fan(180, z=7)
    L.fan(490, z=7)


@level(14, "Water Works", "Flip before the ponds.")
def water_works(L):
    L.ground(-20, 1060)
    L.coin(25, 1.1, count=3, step=(3, 0))
    L.checkpoint(60)
    L.kicker(90, 3, 30)
    L.dip([(140, 0), (140 + run(2.5, 10), -2.5), (175, -2.5), (175 + run(2.5, 10), 0)], name="Dip")
    L.water(160, z=7)
    L.checkpoint(220)
    L.table(240, 2, 15, 15, 15)
    L.coin(255, 3.75)
    L.speed_zone(300, 12)
    L.checkpoint(350)
    L.kicker(380, 3, 30)
    L.dip([(430, 0), (430 + run(2.5, 10), -2.5), (465, -2.5), (465 + run(2.5, 10), 0)], name="Dip")
    L.water(450, z=7)
    L.buoy(470, z=5)
    L.checkpoint(520)
    L.table(550, 3, 20, 20, 20)
    L.coin(580, 4.1)
    L.checkpoint(640)
    L.hill(660, 10, 20, 25, 18, name="Hill")
    L.bumps(760, 3, 0.5, 14)
    L.valley(820, 4, 14, 20, 14, name="Valley")
    L.hill(900, 6, 16, 30, 16, name="Hill")
    L.finish(1000)
    meadow(L, -10, 1040, seed=43)


@level(15, "Stunt Arena", "Big kickers: lean early.")
def stunt_arena(L):
    L.ground(-20, 980, material="DarkGrey", mirror=(20, 56))
    L.mirror(20, length=36)
    L.checkpoint(70)
    L.kicker(100, 4, 35)
    L.checkpoint(190)
    L.hill(210, 6, 18, 20, 18, material="Metal", name="Stand")
    L.speed_zone(270, 12)
    L.checkpoint(310)
    L.kicker(340, 4, 35)
    L.checkpoint(430)
    L.bumps(450, 3, 0.5, 14, material="Metal")
    L.hill(520, 8, 20, 20, 20, material="Metal", name="Stand")
    L.checkpoint(620)
    L.table(640, 3, 20, 30, 20, material="Metal")
    L.hill(730, 12, 22, 20, 20, material="Metal", name="Stand")
    L.bumps(830, 3, 0.5, 14, material="Metal")
    L.finish(920)
    yard(L, -10, 960, seed=47)
    L.spinner(150, z=10)
    L.fan(390, z=8)


@level(16, "Mine Pits", "Never jump short of a pit.")
def mine_pits(L):
    L.ground(-20, 640, holes=[(52, 64, 4), (163, 177, 4), (278, 292, 4)])
    L.coin(20, 1.1)
    L.kicker(40, 2.5, 25)
    L.mine(53, -4, count=8, step=1.5)
    L.coin(95, 1.1)
    L.checkpoint(120)
    L.kicker(150, 3, 30)
    L.mine(164, -4, count=9, step=1.5)
    L.coin(215, 1.1)
    L.checkpoint(240)
    L.kicker(265, 3, 30)
    L.mine(279, -4, count=9, step=1.5)
    L.coin(335, 1.1)
    L.hill(360, 9, 20, 20, 18, name="Hill")
    L.checkpoint(450)
    L.coin(480, 1.1)
    L.coin(490, 1.1)
    L.finish(520)
    meadow(L, -10, 620, seed=53)


@level(17, "Pipe Dream", "Speed strips save seconds.")
def pipe_dream(L):
    L.ground(-20, 780)
    L.speed_zone(10, 12)
    L.pipe(40)
    L.profile([(80, 0), (80 + run(5, 18), 5), (180, 5), (180 + run(5, 16), 0)], name="Deck", smooth=2,
              comment="A raised deck carrying a pipe.")
    L.pipe(125, 5)
    L.checkpoint(230)
    L.speed_zone(245, 12)
    L.pipe(275)
    L.kicker(320, 2.5, 25)
    L.checkpoint(400)
    L.speed_zone(415, 12)
    L.hill(445, 8, 18, 20, 16, name="Hill")
    L.pipe(540)
    L.bumps(580, 2, 0.5, 14)
    L.finish(660)
    meadow(L, -10, 760, seed=59)


@level(18, "Dominoes", "Dominoes fall as you pass.")
def dominoes(L):
    L.ground(-20, 520)
    L.chain(15)
    L.coin(30, 1.1, count=4)
    L.checkpoint(60)
    L.kicker(90, 3, 30)
    L.checkpoint(170)
    L.chain(185)
    L.table(205, 1.5, 15, 10, 15)
    L.coin(212, 3.0)
    L.coin(216, 3.35)
    L.speed_zone(250, 12)
    L.coin(280, 1.1, count=2)
    L.checkpoint(300)
    L.profile([(320, 0), (320 + run(6, 18), 6), (370, 6), (370 + run(6, 18), 0)], name="Hill", smooth=3)
    L.chain(345, 6)
    L.checkpoint(420)
    L.chain(435)
    L.finish(470)
    meadow(L, -10, 500, seed=61)
    L.spinner(75, z=10)


@level(19, "Blimp Race", "Jump the pits flat out.")
def blimp_race(L):
    L.ground(-20, 1060, holes=[(172, 186, 4), (463, 478, 4)])
    L.coin(30, 1.1)
    L.speed_zone(50, 12)
    L.table(90, 2, 15, 20, 15)
    L.checkpoint(140)
    L.kicker(160, 2.5, 25)
    L.mine(173, -4, count=9, step=1.5)
    L.checkpoint(240)
    L.coin(260, 1.1)
    L.hill(290, 12, 20, 38, 18, name="Hill")
    L.checkpoint(420)
    L.kicker(450, 3, 30)
    L.mine(464, -4, count=9, step=1.5)
    L.checkpoint(540)
    L.bumps(560, 3, 0.5, 14)
    L.speed_zone(640, 12)
    L.hill(680, 6, 20, 40, 20, name="Hill")
    L.coin(800, 1.1)
    L.finish(880)
    meadow(L, -10, 1040, seed=67)
    L.blimp(60, y=5.5, z=20)


@level(20, "Fan Alley", "Mines wait after the kicker.")
def fan_alley(L):
    L.ground(-20, 420)
    L.coin(20, 1.1, count=3)
    L.checkpoint(50)
    L.table(70, 1.5, 15, 8, 15)
    L.coin(80, 3.4)
    L.checkpoint(120)
    L.kicker(145, 3, 30)
    L.mine(162, count=5, step=1.6)
    L.checkpoint(220)
    L.coin(240, 1.1)
    L.hill(260, 5, 18, 15, 18, name="Hill")
    L.finish(320)
    meadow(L, -10, 400, seed=71)
    for x in (30, 100, 170, 250, 300):
        L.fan(x, z=6 + (x % 3))


@level(21, "High Deck", "The deck kicker fits a double.")
def high_deck(L):
    top = deck_height(21)
    L.ground(-20, 980)
    L.profile([(30, 0), (30 + run(top, 20), top), (150, top), (150, 0)], name="Deck",
              comment="A deck at the respawn height of this level's first checkpoint.")
    L.checkpoint(110, top, comment="Checkpoint 0 on the deck: a continue after it drops the bike 5 cm onto the deck.")
    L.kicker(128, 2, 25, base=top, material="Wood")
    L.checkpoint(250)
    L.kicker(280, 3, 30)
    L.checkpoint(370)
    L.table(390, 2, 15, 15, 15)
    L.valley(460, 5, 15, 20, 15, name="Valley")
    L.hill(540, 10, 20, 25, 18, name="Hill")
    L.checkpoint(640)
    L.bumps(660, 3, 0.5, 14)
    L.hill(730, 6, 16, 30, 16, name="Hill")
    L.finish(860)
    rocks(L, -10, 960, seed=73)


@level(22, "Oasis Gate", "The switch is in the hollow.")
def oasis_gate(L):
    L.ground(-20, 1180, material="Sand")
    L.coin(30, 1.1, count=2, step=(4, 0))
    L.table(60, 2.5, 18, 20, 18, material="Sand")
    L.checkpoint(130)
    L.speed_zone(150, 12)
    L.hill(190, 12, 20, 28, 18, material="Sand", name="Dune")
    L.coin(240, 13.1)
    L.checkpoint(320)
    L.valley(340, 4, 14, 40, 14, material="Sand", name="Hollow")
    L.water(375, z=7)
    L.switch(372, -4, barrier_x=386, barrier_y=-4)
    L.coin(360, -2.9, count=2, step=(4, 0))
    L.kicker(440, 2.5, 25)
    L.checkpoint(520)
    L.bumps(540, 3, 0.5, 14, material="Sand")
    L.table(620, 3, 20, 30, 20, material="Sand")
    L.hill(720, 9, 18, 30, 16, material="Sand", name="Dune")
    L.checkpoint(860)
    L.coin(880, 1.1, count=2, step=(4, 0))
    L.kicker(920, 2, 25)
    L.finish(1030)
    desert(L, -10, 1160, seed=79)


@level(23, "Mesa", "A checkpoint tops the mesa.")
def mesa(L):
    top = deck_height(23)
    L.ground(-20, 440, material="Sand")
    L.coin(20, 1.1, count=2, step=(4, 0))
    L.profile([(40, 0), (40 + run(top, 20), top), (140, top), (140 + run(top, 25), 0)], material="Rock", name="Mesa",
              smooth=2, comment="The mesa's top is at the respawn height of this level's first checkpoint.")
    L.checkpoint(90, top, comment="Checkpoint 0 on the mesa: a continue after it drops the bike 5 cm onto the top.")
    L.coin(110, top + 1.1)
    L.checkpoint(190)
    L.kicker(215, 3, 30)
    L.checkpoint(290)
    L.coin(310, 1.1)
    L.hill(330, 4, 16, 10, 16, material="Rock", name="Butte")
    L.finish(390)
    rocks(L, -10, 420, seed=83, material="Sand")


@level(24, "Canyon", "Pits of mines: jump them all.")
def canyon(L):
    L.ground(-20, 1180, material="Rock", holes=[(82, 94, 6), (288, 302, 6), (548, 563, 6), (848, 862, 6)])
    L.speed_zone(20, 12)
    L.kicker(70, 2.5, 25)
    L.mine(83, -6, count=8, step=1.4)
    L.checkpoint(140)
    L.hill(160, 6, 20, 20, 20, material="Rock", name="Ridge")
    L.checkpoint(240)
    L.kicker(275, 3, 30)
    L.mine(289, -6, count=9, step=1.5)
    L.checkpoint(360)
    L.hill(390, 14, 22, 25, 20, material="Rock", name="Ridge")
    L.checkpoint(510)
    L.kicker(535, 3, 30)
    L.mine(549, -6, count=10, step=1.5)
    L.checkpoint(620)
    L.bumps(640, 3, 0.5, 14, material="Rock")
    L.valley(700, 6, 16, 25, 16, material="Rock", name="Gully")
    L.checkpoint(800)
    L.kicker(835, 3, 30)
    L.mine(849, -6, count=9, step=1.5)
    L.hill(900, 8, 20, 20, 20, material="Rock", name="Ridge")
    L.finish(1020)
    rocks(L, -10, 1160, seed=89)
    L.ball_pit(200, z=9)


@level(25, "Sky Bridge", "Cross the bridge flat out.")
def sky_bridge(L):
    L.ground(-20, 1060, holes=[(250, 330, 10)])
    L.coin(25, 1.1, count=2, step=(3, 0))
    L.speed_zone(45, 12)
    L.profile([(80, 0), (102, 8), (250, 8)], name="Ramp", smooth=2)
    L.pipe(150, 8)
    L.coin(200, 9.1)
    L.profile([(250, -10), (250, 8), (330, 8), (330, -10)], name="Bridge", bottom=-10,
              comment="The bridge over the gorge.")
    L.coin(290, 9.1)
    L.profile([(330, 8), (360, 0)], name="Down", bottom=0)
    L.checkpoint(390)
    L.kicker(420, 3, 30)
    L.checkpoint(510)
    L.coin(530, 1.1)
    L.table(560, 2, 15, 20, 15)
    L.hill(640, 10, 20, 30, 18, name="Hill")
    L.checkpoint(760)
    L.bumps(780, 3, 0.5, 14)
    L.kicker(850, 2.5, 25)
    L.finish(960)
    meadow(L, -10, 1040, seed=97)


@level(26, "Towers", "A checkpoint tops the tower.")
def towers(L):
    top = deck_height(26)
    L.ground(-20, 1160)
    L.coin(25, 1.1, count=2, step=(3, 0))
    L.chain(40)
    L.profile([(60, 0), (60 + run(top, 20), top), (140, top), (140 + run(top, 20), 0)], name="Tower", smooth=2,
              comment="A tower whose top is at the respawn height of this level's first checkpoint.")
    L.checkpoint(100, top, comment="Checkpoint 0 on the tower: a continue after it drops the bike 5 cm onto it.")
    L.coin(120, top + 1.1)
    L.checkpoint(200)
    L.speed_zone(220, 12)
    L.kicker(260, 3, 30)
    L.checkpoint(340)
    L.coin(360, 1.1)
    L.profile([(390, 0), (390 + run(12, 22), 12), (450, 12), (450 + run(12, 20), 0)], name="Tower", smooth=2)
    L.coin(440, 13.1)
    L.checkpoint(540)
    L.table(560, 3, 20, 20, 20)
    L.profile([(640, 0), (640 + run(6, 20), 6), (680, 6), (680 + run(6, 20), 0)], name="Tower", smooth=2)
    L.bumps(720, 3, 0.5, 14)
    L.checkpoint(800)
    L.kicker(830, 3, 30)
    L.profile([(900, 0), (900 + run(10, 22), 10), (960, 10), (960 + run(10, 20), 0)], name="Tower", smooth=2)
    L.valley(1010, 5, 16, 20, 16, name="Moat")
    L.finish(1110)
    meadow(L, -10, 1140, seed=101)


@level(27, "Mine Mountain", "Mines ring the coin mountain.")
def mine_mountain(L):
    L.ground(-20, 660, material="Rock")
    L.coin(20, 1.1, count=3)
    e = L.kicker(45, 2, 25)
    L.mine(e + 8, count=3, step=1.6)
    L.checkpoint(90)
    L.profile([(110, 0), (110 + run(12, 22), 12), (175, 12), (175 + run(12, 20), 0)], material="Rock", name="Mountain",
              smooth=3)
    L.coin(152, 13.1, count=3, step=(4, 0))
    e = L.kicker(220, 2, 25)
    L.mine(e + 8, count=3, step=1.6)
    L.checkpoint(265)
    L.table(285, 2, 15, 10, 15, material="Rock")
    L.coin(295, 3.1)
    L.checkpoint(330)
    L.kicker(355, 3, 30)
    L.mine(375, count=4, step=1.6)
    L.checkpoint(430)
    L.coin(450, 1.1, count=3)
    L.finish(490)
    rocks(L, -10, 640, seed=103)


@level(28, "Summit", "A checkpoint at the summit.")
def summit(L):
    top = deck_height(28)
    L.ground(-20, 1200, material="Rock")
    L.speed_zone(20, 12)
    L.profile([(60, 0), (90, 8), (120, top), (200, top), (236, top - 8), (280, 0)], material="Rock",
              name="Mountain", smooth=2, comment="The summit is at the respawn height of this level's first checkpoint.")
    L.checkpoint(160, top, comment="Checkpoint 0 at the summit: a continue after it drops the bike 5 cm onto it.")
    L.switch(320, barrier_x=340)
    L.checkpoint(370)
    L.kicker(400, 3, 30)
    L.checkpoint(480)
    L.table(500, 3, 20, 20, 20)
    L.valley(580, 6, 16, 20, 16, material="Rock", name="Gully")
    L.hill(660, 12, 20, 25, 18, material="Rock", name="Ridge")
    L.checkpoint(790)
    L.bumps(810, 3, 0.5, 14, material="Rock")
    L.hill(880, 7, 18, 30, 16, material="Rock", name="Ridge")
    L.finish(1040)
    rocks(L, -10, 1180, seed=107)


@level(29, "Grand Finale", "Everything at once: go!")
def grand_finale(L):
    L.ground(-20, 1220, holes=[(527, 540, 4)])
    L.coin(20, 1.1, count=2, step=(3, 0))
    L.speed_zone(40, 12)
    L.pipe(70)
    L.checkpoint(100)
    L.kicker(125, 3, 30)
    L.checkpoint(210)
    L.switch(225, barrier_x=240)
    L.coin(255, 1.1)
    L.hill(280, 12, 20, 28, 18, name="Hill")
    L.checkpoint(400)
    L.kicker(425, 3, 30)
    L.checkpoint(500)
    L.kicker(515, 2.5, 25)
    L.mine(528, -4, count=8, step=1.5)
    L.coin(580, 1.1)
    L.chain(600)
    L.coin(620, 1.1)
    L.valley(650, 5, 15, 20, 15, name="Valley")
    L.checkpoint(730)
    L.bumps(750, 3, 0.5, 14)
    L.hill(820, 9, 20, 30, 18, name="Hill")
    L.checkpoint(940)
    L.speed_zone(955, 12)
    L.hill(990, 14, 22, 25, 20, name="Hill")
    L.finish(1140)
    meadow(L, -10, 1180, seed=109)
    L.spinner(60, z=10)
    L.fan(160, z=7)
    L.water(300, z=9)
    L.blimp(60, y=5.5, z=20)


# ------------------------------------------------------------------ main --

class LevelError(Exception):
    """A level description that breaks a rule; the message names the level."""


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

# Indexes whose tracks predate the flat-stretch and length rules; each leaves
# this set when its track is rebuilt to them (every other rule holds for all).
PENDING = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14,
           15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29}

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
    if not secs and not lo <= L.finish_x <= hi and index not in PENDING:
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
    while x <= L.finish_x + 1e-6 and index not in PENDING:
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


def medal_times(t):
    """Gold, silver and bronze times from the winning run's time t: 3 % under
    it, 15 % and 45 % over, on half seconds (gold down, the others up)."""
    return math.floor(t * 0.97 * 2) / 2, math.ceil(t * 1.15 * 2) / 2, math.ceil(t * 1.45 * 2) / 2


def build(index):
    title, hint, fn = LEVELS[index]
    L = Level(index, title, "")
    fn(L)
    L.comment = f"Level {index + 1}, \"{title}\". {hint}"
    node = L.json()
    check(index, L, node)
    t = script_time(index, required=False)
    if t is not None:
        gold, silver, bronze = medal_times(t)
        node = {"name": node["name"], "comment": node["comment"],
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
    wanted = [int(a) for a in argv] or sorted(LEVELS)
    for index in wanted:
        if index not in LEVELS:
            raise SystemExit(f"build_levels.py: no level index {index}")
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
