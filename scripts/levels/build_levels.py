#!/usr/bin/env python3
"""Writes content/Levels/Level_1.json .. Level_29.json from the track
descriptions below (Level_0.json is hand-made and left alone).

usage: scripts/levels/build_levels.py [INDEX ...]   (default: all)

Each level function lays out its track along x in riding order. Checkpoints
stand where the floor is at height 0 for 3 m after them (a continue puts the
bike there at height -2, its wheels on the floor), except the first
checkpoint of the levels with a fixed respawn height (indexes 21, 23, 26 and
28), which stands on a deck at that height plus 2.05 so the bike drops onto
it on its wheels.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from track import Level, dump  # noqa: E402

TOP = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

# The respawn after the first checkpoint of these level indexes: (dx, height
# of the bike's root); the wheels then rest 2.05 above that height.
FIXED_RESPAWN = {21: (-5, 7), 23: (-5, 4), 26: (0, 6), 28: (-5, 15)}


def deck_height(index):
    return FIXED_RESPAWN[index][1] + 2.05 - 0.05  # 5 cm of drop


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

@level(1, "Dune Dash", "The clock is short: keep the throttle open over the dunes.")
def dune_dash(L):
    L.ground(-20, 640, material="Sand")
    L.table(45, 1.5, 15, 10, 15, material="Sand")
    L.table(95, 2.5, 20, 14, 20, material="Sand")
    L.checkpoint(150)
    L.bumps(175, 3, 0.5, 14, material="Sand")
    L.speed_zone(228, 12)
    L.profile([(262, 0), (278.5, 6), (300, 6), (322.4, 0)], material="Sand", name="Dune")
    L.checkpoint(360)
    L.kicker(390, 2, 25)
    L.table(450, 3, 20, 20, 20, material="Sand")
    L.finish(560)
    desert(L, -10, 600, seed=3)
    L.spinner(120, z=9)
    L.spinner(410, z=12)


@level(2, "Mirror Yard", "Take the big kicker flat out and lean forward as you leave it.")
def mirror_yard(L):
    L.ground(-20, 320, material="DarkGrey", mirror=(16, 40))
    L.mirror(16, length=24)
    L.coin(20, 1.1, count=5)
    L.pipe(62)
    L.checkpoint(92)
    L.kicker(112, 3, 30)
    L.checkpoint(185)
    L.table(205, 1.2, 12, 12, 12, material="Metal")
    L.coin(212, 2.3, count=3, step=(3, 0))
    L.finish(255)
    yard(L, -10, 300, seed=5)


@level(3, "Domino Dunes", "Three coins and a long way: one waits on top of the mesa.")
def domino_dunes(L):
    L.ground(-20, 880, material="Sand")
    L.chain(24)
    L.coin(48, 1.1)
    L.table(70, 2, 15, 20, 15, material="Sand")
    L.checkpoint(130)
    L.profile([(150, 0), (163.7, 5), (205, 5), (205, 0)], material="Rock", name="Mesa",
              comment="A mesa with a sheer drop at its end.")
    L.coin(185, 6.1)
    L.speed_zone(255, 12)
    L.kicker(300, 2.5, 25)
    L.checkpoint(380)
    L.bumps(410, 3, 0.5, 14, material="Sand")
    L.table(480, 3, 20, 30, 20, material="Sand")
    L.chain(560)
    L.profile([(610, 0), (632.4, 6), (662.4, 6), (684.8, 0)], material="Sand", name="Dune")
    L.coin(730, 1.1)
    L.finish(790)
    desert(L, -10, 840, seed=7)


@level(4, "Fan Kicker", "Lean back as the bike leaves the kicker, then let go.")
def fan_kicker(L):
    L.ground(-20, 260, material="DarkGrey")
    L.coin(18, 1.1, count=5)
    L.checkpoint(55)
    L.kicker(80, 3, 30)
    L.mine(98, count=3, step=1.5)
    L.checkpoint(150)
    L.table(168, 1, 10, 8, 10, material="Metal")
    L.finish(210)
    yard(L, -10, 240, seed=2)
    L.fan(40, z=7)
    L.fan(125, z=6)


@level(5, "Switchback", "A switch on the ground opens the wall: ride over it, then flip on both kickers.")
def switchback(L):
    L.ground(-20, 470)
    L.speed_zone(16, 12)
    L.kicker(55, 3, 30)
    L.checkpoint(125)
    L.table(140, 1.5, 15, 6, 15)
    L.switch(170, barrier_x=182)
    L.kicker(205, 3, 30)
    L.checkpoint(275)
    L.table(300, 2.5, 20, 20, 20)
    L.bumps(350, 2, 0.5, 14)
    L.finish(410)
    meadow(L, -10, 450, seed=11)


@level(6, "Oasis Trek", "Seven coins across the big dunes; the oasis marks the half-way point.")
def oasis_trek(L):
    L.ground(-20, 1080, material="Sand")
    L.coin(30, 1.1, count=2, step=(4, 0))
    L.table(60, 3, 18, 25, 18, material="Sand")
    L.coin(90, 4.1)
    L.checkpoint(140)
    L.profile([(160, 0), (182, 8), (215, 8), (245, 0)], material="Sand", name="Dune")
    L.coin(200, 9.1)
    L.speed_zone(280, 12)
    L.kicker(320, 3, 25)
    L.checkpoint(420)
    L.water(450, z=8)
    L.coin(455, 1.1)
    L.bumps(490, 3, 0.6, 16, material="Sand")
    L.table(580, 4, 20, 40, 20, material="Sand")
    L.coin(610, 5.1)
    L.checkpoint(700)
    L.profile([(730, 0), (757.5, 10), (790, 10), (827.3, 0)], material="Sand", name="BigDune")
    L.kicker(880, 2.5, 25)
    L.coin(960, 1.1)
    L.finish(1000)
    desert(L, -10, 1040, seed=13)


@level(7, "Night Double", "Two big kickers: a front flip on one, a back flip on the other.")
def night_double(L):
    L.ground(-20, 760, material="DarkGrey")
    L.table(30, 1.5, 15, 10, 15, material="Metal")
    L.pipe(75)
    L.checkpoint(110)
    L.kicker(140, 4, 35)
    L.checkpoint(230)
    L.speed_zone(250, 12)
    L.table(290, 3, 20, 25, 20, material="Metal")
    L.checkpoint(380)
    L.kicker(410, 4, 35)
    L.checkpoint(500)
    L.bumps(520, 3, 0.5, 14, material="Metal")
    L.table(600, 2, 15, 20, 15, material="Metal")
    L.finish(690)
    yard(L, -10, 740, seed=17)


@level(8, "Minefield", "Mines lie between the tables: fly over them at full speed.")
def minefield(L):
    L.ground(-20, 420)
    L.coin(20, 1.1)
    e = L.kicker(40, 2, 25)
    L.mine(e + 6, count=4, step=1.6)
    L.coin(80, 1.1)
    L.checkpoint(100)
    L.table(120, 2.5, 20, 10, 20)
    L.mine(131, 2.5, count=2, step=1.6)
    L.coin(175, 1.1)
    L.checkpoint(195)
    L.kicker(220, 3, 30)
    L.mine(240, count=4, step=2)
    L.checkpoint(300)
    L.coin(320, 1.1)
    L.finish(360)
    meadow(L, -10, 400, seed=19)


@level(9, "Pipeline", "Pipes and speed strips: press the throttle again after each strip.")
def pipeline(L):
    L.ground(-20, 1000)
    L.pipe(30)
    L.speed_zone(60, 12)
    L.table(100, 2, 15, 15, 15)
    L.checkpoint(160)
    L.pipe(180)
    L.kicker(230, 2.5, 25)
    L.checkpoint(320)
    L.chain(340)
    L.profile([(370, 0), (392, 8), (420, 8), (450, 0)], name="Hill")
    L.speed_zone(480, 12)
    L.pipe(520)
    L.checkpoint(560)
    L.bumps(580, 3, 0.5, 14)
    L.table(650, 3, 20, 30, 20)
    L.pipe(740)
    L.checkpoint(780)
    L.kicker(800, 3, 30)
    L.finish(900)
    meadow(L, -10, 960, seed=23)
    L.blimp(-60, y=18, z=45)


@level(10, "Pinwheel Park", "Five coins, a front flip and the clock: don't stop to watch the pinwheels.")
def pinwheel_park(L):
    L.ground(-20, 860)
    L.coin(25, 1.1, count=2, step=(3, 0))
    L.table(50, 2, 15, 15, 15)
    L.checkpoint(110)
    L.kicker(140, 3, 30)
    L.checkpoint(220)
    L.chain(240)
    L.coin(260, 1.1)
    L.profile([(290, 0), (311, 7), (340, 7), (366, 0)], name="Hill")
    L.coin(325, 8.1)
    L.checkpoint(420)
    L.bumps(440, 3, 0.5, 14)
    L.table(520, 3, 20, 20, 20)
    L.coin(600, 1.1)
    L.checkpoint(640)
    L.kicker(670, 2.5, 25)
    L.finish(780)
    meadow(L, -10, 820, seed=29)
    for x in (60, 180, 300, 460, 620):
        L.spinner(x, z=9 + (x % 4))


@level(11, "Ridge Run", "Rollers throw the bike around at full speed: ease off before them.")
def ridge_run(L):
    L.ground(-20, 900, material="Rock")
    L.coin(30, 1.1)
    L.table(50, 2, 15, 15, 15, material="Rock")
    L.checkpoint(110)
    L.bumps(130, 4, 0.8, 10, material="Rock")
    L.coin(200, 1.1)
    L.profile([(220, 0), (245, 9), (275, 9), (300, 0)], material="Rock", name="Ridge")
    L.coin(260, 10.1)
    L.checkpoint(360)
    L.kicker(390, 2.5, 25)
    L.coin(470, 1.1)
    L.checkpoint(520)
    L.bumps(540, 5, 0.6, 12, material="Rock")
    L.profile([(630, 0), (650, 6), (670, 6), (690, 0)], material="Rock", name="Ridge")
    L.coin(720, 1.1)
    L.finish(800)
    rocks(L, -10, 860, seed=31)
    L.spinner(90, z=10)


@level(12, "Ball Pit", "Ten coins: some hang in the air over the kicker.")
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
    L.ball_pit(220, z=8)


@level(13, "Switch Valley", "Drop into the valley slowly enough to touch the switch before the wall.")
def switch_valley(L):
    L.ground(-20, 900)
    L.table(40, 2, 15, 15, 15)
    L.checkpoint(100)
    L.kicker(130, 3, 30)
    L.checkpoint(210)
    L.profile([(230, 0), (252, 8), (290, 8), (303.9, 0)], name="Hill",
              comment="A hill with a steep way down into the valley.")
    L.switch(308, barrier_x=335)
    L.checkpoint(360)
    L.speed_zone(380, 12)
    L.table(430, 3, 20, 25, 20)
    L.checkpoint(520)
    L.bumps(540, 3, 0.5, 14)
    L.table(620, 2, 15, 15, 15)
    L.finish(720)
    meadow(L, -10, 880, seed=41)
    L.fan(180, z=7)
    L.fan(470, z=7)


@level(14, "Water Works", "Both flips, five coins, one clock: the ponds mark the kickers.")
def water_works(L):
    L.ground(-20, 820)
    L.coin(25, 1.1, count=3, step=(3, 0))
    L.checkpoint(60)
    L.kicker(90, 3, 30)
    L.water(105, z=9)
    L.checkpoint(170)
    L.table(190, 2, 15, 15, 15)
    L.coin(205, 3.75)
    L.speed_zone(250, 12)
    L.checkpoint(300)
    L.kicker(330, 3, 30)
    L.water(345, z=9)
    L.buoy(380, z=6)
    L.checkpoint(410)
    L.table(440, 3, 20, 20, 20)
    L.coin(470, 4.1)
    L.finish(540)
    meadow(L, -10, 580, seed=43)


@level(15, "Stunt Arena", "Both flips against the clock: the arena has two big kickers.")
def stunt_arena(L):
    L.ground(-20, 700, material="DarkGrey", mirror=(20, 56))
    L.mirror(20, length=36)
    L.checkpoint(70)
    L.kicker(100, 4, 35)
    L.checkpoint(190)
    L.table(210, 2, 15, 15, 15, material="Metal")
    L.speed_zone(260, 12)
    L.checkpoint(300)
    L.kicker(330, 4, 35)
    L.checkpoint(420)
    L.bumps(440, 3, 0.5, 14, material="Metal")
    L.finish(520)
    yard(L, -10, 560, seed=47)
    L.spinner(150, z=10)
    L.fan(380, z=8)


@level(16, "Mine Valley", "Mines fill the gaps between the tables: never land short.")
def mine_valley(L):
    L.ground(-20, 560, holes=[(52, 64, 2), (163, 177, 2), (278, 292, 2)])
    L.coin(20, 1.1)
    L.kicker(40, 2.5, 25)
    L.mine(53, -2, count=8, step=1.5)
    L.coin(95, 1.1)
    L.checkpoint(120)
    L.kicker(150, 3, 30)
    L.mine(164, -2, count=9, step=1.5)
    L.coin(215, 1.1)
    L.checkpoint(240)
    L.kicker(265, 3, 30)
    L.mine(279, -2, count=9, step=1.5)
    L.coin(345, 1.1)
    L.checkpoint(370)
    L.coin(400, 1.1)
    L.finish(430)
    meadow(L, -10, 540, seed=53)


@level(17, "Pipe Dream", "A short clock: the speed strips and the pipes are the quick way.")
def pipe_dream(L):
    L.ground(-20, 700)
    L.speed_zone(10, 12)
    L.pipe(40)
    L.table(80, 2, 15, 20, 15)
    L.checkpoint(150)
    L.speed_zone(165, 12)
    L.pipe(195)
    L.kicker(240, 2.5, 25)
    L.checkpoint(320)
    L.speed_zone(335, 12)
    L.pipe(360)
    L.bumps(400, 2, 0.5, 14)
    L.finish(480)
    meadow(L, -10, 520, seed=59)


@level(18, "Dominoes", "Eight coins and a front flip: the dominoes fall as you pass.")
def dominoes(L):
    L.ground(-20, 460)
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
    L.chain(320)
    L.finish(360)
    meadow(L, -10, 420, seed=61)
    L.spinner(75, z=10)


@level(19, "Blimp Race", "Race the blimp: three coins, long jumps, eighty seconds.")
def blimp_race(L):
    L.ground(-20, 1060, holes=[(172, 186, 3), (463, 478, 3)])
    L.coin(30, 1.1)
    L.speed_zone(50, 12)
    L.table(90, 2, 15, 20, 15)
    L.checkpoint(140)
    L.kicker(160, 2.5, 25)
    L.mine(173, -3, count=9, step=1.5)
    L.checkpoint(240)
    L.coin(260, 1.1)
    L.profile([(290, 0), (312, 8), (350, 8), (380, 0)], name="Hill")
    L.checkpoint(420)
    L.kicker(450, 3, 30)
    L.mine(464, -3, count=9, step=1.5)
    L.checkpoint(540)
    L.bumps(560, 3, 0.5, 14)
    L.speed_zone(640, 12)
    L.table(680, 3, 20, 40, 20)
    L.coin(800, 1.1)
    L.finish(880)
    meadow(L, -10, 1040, seed=67)
    L.blimp(-30, y=14, z=30)


@level(20, "Fan Alley", "Five coins and a back flip; mines wait after the big kicker.")
def fan_alley(L):
    L.ground(-20, 400)
    L.coin(20, 1.1, count=3)
    L.checkpoint(50)
    L.table(70, 1.5, 15, 8, 15)
    L.coin(80, 3.4)
    L.checkpoint(120)
    L.kicker(145, 3, 30)
    L.mine(162, count=5, step=1.6)
    L.checkpoint(220)
    L.coin(240, 1.1)
    L.finish(290)
    meadow(L, -10, 380, seed=71)
    for x in (30, 100, 170, 250):
        L.fan(x, z=6 + (x % 3))


@level(21, "High Deck", "The first checkpoint stands on a high deck; the flips come after it.")
def high_deck(L):
    top = deck_height(21)
    L.ground(-20, 700)
    L.profile([(30, 0), (30 + top / 0.364, top), (150, top), (150, 0)], name="Deck",
              comment="A deck at the respawn height of this level's first checkpoint.")
    L.checkpoint(110, top, comment="Checkpoint 0 on the deck: a continue after it drops the bike 5 cm onto the deck.")
    L.kicker(128, 2, 25, base=top, material="Wood")
    L.checkpoint(250)
    L.kicker(280, 3, 30)
    L.checkpoint(370)
    L.table(390, 2, 15, 15, 15)
    L.finish(480)
    rocks(L, -10, 680, seed=73)


@level(22, "Oasis Gate", "The gate opens from the switch by the pond.")
def oasis_gate(L):
    L.ground(-20, 940, material="Sand")
    L.coin(30, 1.1, count=2, step=(4, 0))
    L.table(60, 2.5, 18, 20, 18, material="Sand")
    L.checkpoint(130)
    L.speed_zone(150, 12)
    L.profile([(190, 0), (212, 8), (240, 8), (270, 0)], material="Sand", name="Dune")
    L.coin(226, 9.1)
    L.checkpoint(320)
    L.water(340, z=7)
    L.switch(345, barrier_x=360)
    L.coin(375, 1.1, count=2, step=(4, 0))
    L.kicker(410, 2.5, 25)
    L.checkpoint(490)
    L.bumps(510, 3, 0.5, 14, material="Sand")
    L.table(590, 3, 20, 30, 20, material="Sand")
    L.coin(700, 1.1, count=2, step=(4, 0))
    L.finish(780)
    desert(L, -10, 920, seed=79)


@level(23, "Mesa", "A back flip off the mesa; the first checkpoint sits on top of it.")
def mesa(L):
    top = deck_height(23)
    L.ground(-20, 420, material="Sand")
    L.coin(20, 1.1, count=2, step=(4, 0))
    L.profile([(40, 0), (40 + top / 0.364, top), (140, top), (140 + top / 0.466, 0)], material="Rock", name="Mesa",
              comment="The mesa's top is at the respawn height of this level's first checkpoint.")
    L.checkpoint(90, top, comment="Checkpoint 0 on the mesa: a continue after it drops the bike 5 cm onto the top.")
    L.coin(110, top + 1.1)
    L.checkpoint(190)
    L.kicker(215, 3, 30)
    L.checkpoint(290)
    L.coin(310, 1.1)
    L.finish(350)
    rocks(L, -10, 400, seed=83, material="Sand")


@level(24, "Canyon", "Pits full of mines: a hundred seconds to jump them all.")
def canyon(L):
    L.ground(-20, 980, material="Rock", holes=[(82, 94, 4), (288, 302, 4), (548, 563, 4)])
    L.speed_zone(20, 12)
    L.kicker(70, 2.5, 25)
    L.mine(83, -4, count=8, step=1.4)
    L.checkpoint(140)
    L.table(160, 3, 20, 20, 20, material="Rock")
    L.checkpoint(240)
    L.kicker(275, 3, 30)
    L.mine(289, -4, count=9, step=1.5)
    L.checkpoint(360)
    L.profile([(390, 0), (412, 8), (440, 8), (470, 0)], material="Rock", name="Ridge")
    L.checkpoint(510)
    L.kicker(535, 3, 30)
    L.mine(549, -4, count=10, step=1.5)
    L.checkpoint(620)
    L.bumps(640, 3, 0.5, 14, material="Rock")
    L.finish(740)
    rocks(L, -10, 960, seed=89)
    L.ball_pit(200, z=9)


@level(25, "Sky Bridge", "Front flip, five coins, a hundred seconds: cross the bridge flat out.")
def sky_bridge(L):
    L.ground(-20, 900, holes=[(250, 330, 6)])
    L.coin(25, 1.1, count=2, step=(3, 0))
    L.speed_zone(45, 12)
    L.profile([(80, 0), (102, 8), (250, 8)], name="Ramp")
    L.pipe(150, 8)
    L.coin(200, 9.1)
    L.profile([(250, -6), (250, 8), (330, 8), (330, -6)], name="Bridge", bottom=-6,
              comment="The bridge over the gorge.")
    L.coin(290, 9.1)
    L.profile([(330, 8), (360, 0)], name="Down", bottom=0)
    L.checkpoint(390)
    L.kicker(420, 3, 30)
    L.checkpoint(510)
    L.coin(530, 1.1)
    L.table(560, 2, 15, 20, 15)
    L.finish(650)
    meadow(L, -10, 880, seed=97)


@level(26, "Towers", "The first checkpoint tops a tower; mind the clock on the way up.")
def towers(L):
    top = deck_height(26)
    L.ground(-20, 760)
    L.coin(25, 1.1, count=2, step=(3, 0))
    L.chain(40)
    L.profile([(60, 0), (60 + top / 0.364, top), (140, top), (140 + top / 0.364, 0)], name="Tower",
              comment="A tower whose top is at the respawn height of this level's first checkpoint.")
    L.checkpoint(100, top, comment="Checkpoint 0 on the tower: a continue after it drops the bike 5 cm onto it.")
    L.coin(120, top + 1.1)
    L.checkpoint(200)
    L.speed_zone(220, 12)
    L.kicker(260, 3, 30)
    L.checkpoint(340)
    L.coin(360, 1.1)
    L.table(390, 3, 20, 20, 20)
    L.coin(440, 1.1)
    L.finish(520)
    meadow(L, -10, 740, seed=101)


@level(27, "Mine Mountain", "Ten coins on a mountain of mines; a back flip off the last kicker.")
def mine_mountain(L):
    L.ground(-20, 640, material="Rock")
    L.coin(20, 1.1, count=3)
    e = L.kicker(45, 2, 25)
    L.mine(e + 8, count=3, step=1.6)
    L.checkpoint(90)
    L.profile([(110, 0), (132, 8), (170, 8), (200, 0)], material="Rock", name="Mountain")
    L.coin(152, 9.1, count=3, step=(4, 0))
    e = L.kicker(210, 2, 25)
    L.mine(e + 8, count=3, step=1.6)
    L.checkpoint(255)
    L.table(275, 2, 15, 10, 15, material="Rock")
    L.coin(285, 3.1)
    L.checkpoint(320)
    L.kicker(345, 3, 30)
    L.mine(365, count=4, step=1.6)
    L.checkpoint(420)
    L.coin(440, 1.1, count=3)
    L.finish(480)
    rocks(L, -10, 620, seed=103)


@level(28, "Summit", "Climb to the summit: the first checkpoint is at the top. Front flip on the way down.")
def summit(L):
    top = deck_height(28)
    L.ground(-20, 960, material="Rock")
    L.speed_zone(20, 12)
    L.profile([(60, 0), (90, 8), (120, top), (200, top), (236, top - 8), (280, 0)], material="Rock",
              name="Mountain", comment="The summit is at the respawn height of this level's first checkpoint.")
    L.checkpoint(160, top, comment="Checkpoint 0 at the summit: a continue after it drops the bike 5 cm onto it.")
    L.switch(320, barrier_x=340)
    L.checkpoint(370)
    L.kicker(400, 3, 30)
    L.checkpoint(480)
    L.table(500, 3, 20, 20, 20)
    L.finish(600)
    rocks(L, -10, 940, seed=107)


@level(29, "Grand Finale", "Everything at once: five coins, both flips and a hundred seconds.")
def grand_finale(L):
    L.ground(-20, 1000, holes=[(527, 540, 3)])
    L.coin(20, 1.1, count=2, step=(3, 0))
    L.speed_zone(40, 12)
    L.pipe(70)
    L.checkpoint(100)
    L.kicker(125, 3, 30)
    L.checkpoint(210)
    L.switch(225, barrier_x=240)
    L.coin(255, 1.1)
    L.profile([(280, 0), (302, 8), (330, 8), (360, 0)], name="Hill")
    L.checkpoint(400)
    L.kicker(425, 3, 30)
    L.checkpoint(500)
    L.kicker(515, 2.5, 25)
    L.mine(528, -3, count=8, step=1.5)
    L.coin(580, 1.1)
    L.chain(600)
    L.coin(620, 1.1)
    L.finish(680)
    meadow(L, -10, 980, seed=109)
    L.spinner(60, z=10)
    L.fan(160, z=7)
    L.water(300, z=9)
    L.blimp(-50, y=20, z=50)


# ------------------------------------------------------------------ main --

def build(index):
    title, hint, fn = LEVELS[index]
    L = Level(index, title, "")
    fn(L)
    L.comment = f"Level {index + 1}, \"{title}\". {hint}"
    assert L.checkpoints >= 2, f"level {index}: fewer than two checkpoints"
    assert L.finish_x is not None, f"level {index}: no finish"
    return L


def main(argv):
    wanted = [int(a) for a in argv] or sorted(LEVELS)
    for index in wanted:
        L = build(index)
        path = os.path.join(TOP, "content", "Levels", f"Level_{index}.json")
        with open(path, "w") as f:
            f.write(dump(L.json()))
        print(f"Level_{index}: {L.title}, {L.coins} coins, {L.checkpoints} checkpoints, finish at x = {L.finish_x}")


if __name__ == "__main__":
    main(sys.argv[1:])
