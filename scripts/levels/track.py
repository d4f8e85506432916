"""Pieces for building level templates (content/Levels/Level_N.json).

A level is a tree of objects: "Track" holds everything the bike meets, in
riding order, and "Scenery" what stands behind it. The bike rides in the
plane z = 0 towards +x; its template puts the rear axle at x = 0 on a surface
of height 0.

Ground rules that keep the ride smooth:
- one collider per straight stretch: two flush pieces with the same slope
  make a seam that kicks the wheels, so a profile merges collinear segments;
- only boxes and convex prisms (no triangle meshes);
- every piece reaches down to a common floor, so nothing hangs in the air.
"""

import json
import math

DEPTH = 3.0  # half the track's width (z from -3 to 3)
FLOOR = -2.0  # bottom of every ground piece
RUN_OFF = 120.0  # floor past the finish


def r3(v):
    """Rounds a number for the file (millimetres are plenty)."""
    v = round(float(v), 3)
    return 0.0 if v == 0 else (int(v) if v == int(v) else v)


def vec(*xs):
    return [r3(x) for x in xs]


def prism_mesh(poly, z0=-DEPTH, z1=DEPTH):
    """A prism over a counter-clockwise polygon in the x-y plane."""
    n = len(poly)
    verts = [vec(x, y, z0) for x, y in poly] + [vec(x, y, z1) for x, y in poly]
    tris = []
    for i in range(1, n - 1):
        tris += [0, i + 1, i]  # the face towards the camera (-z)
        tris += [n, n + i, n + i + 1]
    for i in range(n):
        j = (i + 1) % n
        tris += [i, j, j + n, i, j + n, i + n]
    return {"vertices": verts, "triangles": tris}


def prism_points(poly, z0=-DEPTH, z1=DEPTH):
    return [vec(x, y, z) for x, y in poly for z in (z0, z1)]


class Level:
    def __init__(self, index, title, comment):
        self.index = index
        self.title = title
        self.comment = comment
        self.track = []
        self.scenery = []
        self.names = {}
        self.checkpoints = 0
        self.coins = 0
        self.props = set()
        self.finish_x = None
        self.base = None
        self.holes = []
        self.kickers = []  # x of each kicker's lip, in track order
        self.zones = []  # (start, end) of each speed zone

    # ---- naming -------------------------------------------------------
    def name(self, base):
        k = self.names.get(base, 0)
        self.names[base] = k + 1
        return base if k == 0 and base not in ("Piece",) else f"{base}{k}"

    def add(self, node, scenery=False):
        (self.scenery if scenery else self.track).append(node)
        return node

    # ---- ground -------------------------------------------------------
    def box(self, x0, x1, top, material="Ground", bottom=FLOOR, name="Ground", z0=-DEPTH, z1=DEPTH,
            collider=True, comment=None, friction=1):
        """A box from x0 to x1 with its top at `top`."""
        node = {
            "name": self.name(name),
            "position": vec((x0 + x1) / 2, (top + bottom) / 2, (z0 + z1) / 2),
            "scale": vec(x1 - x0, top - bottom, z1 - z0),
            "components": [{"type": "MeshRenderer", "mesh": "Box", "material": material}],
        }
        if collider:
            node["components"].append({"type": "BoxCollider", "friction": friction})
        if comment:
            node["comment"] = comment
        return self.add(node)

    def prism(self, poly, material="Track", name="Piece", comment=None, collider=True, friction=1):
        """A convex prism over the polygon (counter-clockwise, x-y)."""
        comps = [{"type": "MeshRenderer", "mesh": prism_mesh(poly), "material": material}]
        if collider:
            comps.append({"type": "ConvexCollider", "points": prism_points(poly), "friction": friction})
        node = {"name": self.name(name), "components": comps}
        if comment:
            node["comment"] = comment
        return self.add(node)

    def profile(self, pts, material="Track", name="Ramp", bottom=None, comment=None, smooth=0.0):
        """A run of surface points [(x, y), ...] made into one convex piece
        per straight stretch, each reaching down to `bottom` (default: the
        lowest point of the run, or FLOOR when a point lies at it). Collinear
        neighbours are merged so no seam lies on a straight stretch."""
        if smooth > 0:
            pts = chamfer(chamfer(pts, smooth), smooth / 2)
        pts = merge_collinear(pts)
        if bottom is None:
            bottom = min(y for _, y in pts)
        parent = {"name": self.name(name), "children": []}
        if comment:
            parent["comment"] = comment
        for k, ((xa, ya), (xb, yb)) in enumerate(zip(pts, pts[1:])):
            if xb - xa < 1e-6:
                continue  # a vertical step needs no piece
            poly = [(xa, bottom), (xb, bottom)]
            if yb > bottom + 1e-6:
                poly.append((xb, yb))
            if ya > bottom + 1e-6:
                poly.append((xa, ya))
            if len(poly) < 3:
                continue
            parent["children"].append({
                "name": f"Piece{k}",
                "components": [
                    {"type": "MeshRenderer", "mesh": prism_mesh(poly), "material": material},
                    {"type": "ConvexCollider", "points": prism_points(poly), "friction": 1},
                ],
            })
        return self.add(parent)

    def kicker(self, x, height, lip_deg, material="Wood", base=0.0, pieces=6, name="Kicker", tail=0.0):
        """A circular transition from flat at x up to a lip of `lip_deg`
        degrees at `height` above `base`; `tail` adds a flat deck behind the
        lip. Returns the x of the lip."""
        a = math.radians(lip_deg)
        rad = height / (1 - math.cos(a))
        pts = []
        for k in range(pieces + 1):
            t = a * k / pieces
            pts.append((x + rad * math.sin(t), base + rad * (1 - math.cos(t))))
        lip = pts[-1][0]
        self.kickers.append(lip)
        if tail > 0:
            pts.append((lip + tail, base + height))
        self.profile(pts, material=material, name=name, bottom=base,
                     comment=f"A {fmt(height)} m kicker with a {fmt(lip_deg)} degree lip: a circular transition of "
                             f"{pieces} straight pieces.")
        return lip if tail == 0 else lip + tail

    def landing(self, x_top, height, slope_deg, base=0.0, deck=0.0, material="Wood", name="Landing", pieces=4):
        """A landing: an optional flat deck ending at x_top, then a slope down
        at `slope_deg` rounding out to flat at `base`. Returns the x where it
        meets the ground."""
        a = math.radians(slope_deg)
        pts = []
        if deck > 0:
            pts.append((x_top - deck, base + height))
        pts.append((x_top, base + height))
        # straight slope, then a circular run-out of radius r
        rad = min(12.0, height / (1 - math.cos(a)) * 0.9)
        drop_curve = rad * (1 - math.cos(a))
        straight = max(0.0, height - drop_curve)
        xs = x_top + straight / math.tan(a)
        pts.append((xs, base + height - straight))
        for k in range(1, pieces + 1):
            t = a * (1 - k / pieces)
            pts.append((xs + rad * (math.sin(a) - math.sin(t)), base + rad * (1 - math.cos(t))))
        self.profile(pts, material=material, name=name, bottom=base,
                     comment=f"A landing slope of {fmt(slope_deg)} degrees from {fmt(height)} m.")
        return pts[-1][0]

    def table(self, x, h, up=15.0, top=8.0, down=15.0, base=0.0, material="Track", name="Table"):
        """A table: up at `up` degrees to `h`, a flat top, down at `down`
        degrees (90 for a sheer drop). Returns the x where it ends."""
        x1 = x + h / math.tan(math.radians(up))
        x2 = x1 + top
        x3 = x2 + (0 if down >= 89.9 else h / math.tan(math.radians(down)))
        pts = [(x, base), (x1, base + h), (x2, base + h), (x3, base)]
        self.profile(pts, material=material, name=name, bottom=base,
                     comment=f"Up {fmt(up)} degrees to {fmt(h)} m, {fmt(top)} m flat, down {fmt(down)} degrees.")
        return x3

    def hill(self, x, h, up, top, down, material="Track", name="Hill", base=0.0, smooth=3.0):
        """A hill with rounded crests: up at `up` degrees to `h`, `top` flat,
        down at `down` degrees. Returns the x where it ends."""
        x1 = x + h / math.tan(math.radians(up))
        x2 = x1 + top
        x3 = x2 + h / math.tan(math.radians(down))
        self.profile([(x, base), (x1, base + h), (x2, base + h), (x3, base)], material=material, name=name,
                     bottom=base, smooth=smooth,
                     comment=f"Up {fmt(up)} degrees to {fmt(h)} m, {fmt(top)} m across, down {fmt(down)} degrees.")
        return x3

    def bumps(self, x, n, h, w, base=0.0, material="Track", name="Bumps"):
        """n rollers of height h, each w long (two slopes each)."""
        pts = [(x, base)]
        for k in range(n):
            pts += [(x + w * k + w / 2, base + h), (x + w * (k + 1), base)]
        self.profile(pts, material=material, name=name, bottom=base,
                     comment=f"{n} rollers {fmt(h)} m high, {fmt(w)} m apart.")
        return x + n * w

    def ground(self, x0, x1, material="Ground", top=0.0, pit_material="Rock", mirror=None, holes=()):
        """The floor from x0 to x1 at `top`. It is laid when the level is
        written, leaving out the pits and dips cut into it. With `mirror` =
        (a, b) the floor is one collider-only box with the drawn floor left
        open from a to b, under a mirror floor."""
        self.base = dict(x0=x0, x1=x1, material=material, top=top, mirror=mirror)
        for a, b, depth in holes:
            self.pit(a, b, depth, pit_material)

    def pit(self, a, b, depth, material="Rock"):
        """A pit from a to b, its floor `depth` below the floor."""
        self.holes.append((a, b, depth, material))

    def dip(self, pts, material="Ground", name="Dip", comment=None):
        """A run of surface points that goes below the floor: the floor is
        cut from the first point's x to the last one's."""
        self.holes.append((pts[0][0], pts[-1][0], None, None))
        return self.profile(pts, material=material, name=name, bottom=min(y for _, y in pts) - 2, comment=comment)

    def valley(self, x, depth, down, floor, up, material="Ground", name="Valley", smooth=3.0):
        """A hollow cut into the floor: down at `down` degrees to `depth`
        below it, `floor` flat, up at `up` degrees. Returns the x where it ends."""
        x1 = x + depth / math.tan(math.radians(down))
        x2 = x1 + floor
        x3 = x2 + depth / math.tan(math.radians(up))
        pts = [(x, 0), (x1, -depth), (x2, -depth), (x3, 0)]
        if smooth > 0:
            pts = chamfer(chamfer(pts, smooth), smooth / 2)
        self.dip(pts, material=material, name=name,
                 comment=f"Down {fmt(down)} degrees to {fmt(depth)} m below, {fmt(floor)} m across, up {fmt(up)} degrees.")
        return x3

    def _lay_ground(self):
        if not self.base:
            return []
        g = self.base
        x0, x1, top, material = g["x0"], g["x1"], g["top"], g["material"]
        keep = self.track
        self.track = []
        if g["mirror"]:
            if self.holes:
                raise ValueError(f"level {self.index}: a mirror floor over pits or dips")
            self.add({"name": self.name("GroundCollider"),
                      "position": vec((x0 + x1) / 2, (top + FLOOR) / 2, 0), "scale": vec(x1 - x0, top - FLOOR, 2 * DEPTH),
                      "components": [{"type": "BoxCollider", "friction": 1}],
                      "comment": "The floor's collider, whole: the drawn floor leaves a gap under the mirror."})
            a, b = g["mirror"]
            self.box(x0, a, top, material, name="GroundLeft", collider=False)
            self.box(b, x1, top, material, name="GroundRight", collider=False)
        else:
            cur = x0
            for a, b, depth, mat in sorted(self.holes):
                if a > cur:
                    self.box(cur, a, top, material)
                if depth is not None:
                    self.box(a, b, top - depth, mat, bottom=top - depth - 2, name="PitFloor")
                cur = max(cur, b)
            if x1 > cur:
                self.box(cur, x1, top, material)
        laid = self.track
        self.track = laid + keep
        # A pit's floor lies deeper than the floor's bottom, so its end walls
        # close the gap under the floor on each side: a bike on the pit floor
        # must not ride on under the ground and out of the world. Added last,
        # so every other piece keeps its place in the level.
        for a, b, depth, mat in sorted(self.holes):
            if depth is not None and top - depth < FLOOR:
                bottom = top - depth - 2
                self.box(a - 1, a, FLOOR, mat, bottom=bottom, name="PitWall")
                self.box(b, b + 1, FLOOR, mat, bottom=bottom, name="PitWall")
        # Room to stop after the finish: the bike rolls on while the win panel
        # comes, and must not roll off the end of the world under it.
        finish = getattr(self, "finish_x", None)
        end = x1
        if finish is not None and x1 < finish + RUN_OFF:
            end = finish + RUN_OFF
            self.box(x1, end, top, material, name="RunOff")
        self.box(end - 1, end, top + 4, "Rock", bottom=top, name="EndWall",
                 comment="The end of the world's floor, well past where a braking bike stops.")
        # A bike that rolls back from the start (the throttle let go on an
        # upslope) meets a wall too, instead of falling off the floor's start.
        self.box(x0, x0 + 1, top + 4, "Rock", bottom=top, name="StartWall",
                 comment="The start of the world's floor, behind the bike's start.")
        return laid

    # ---- track things -------------------------------------------------
    def coin(self, x, y, count=1, step=(2.5, 0), name="Coins"):
        node = {"name": self.name(name), "template": "Props/Coin", "position": vec(x, y, 0)}
        if count > 1:
            node["repeat"] = {"count": count, "step": vec(step[0], step[1], 0)}
        self.coins += count
        self.props.add("coin")
        return self.add(node)

    def coin_arc(self, pts, name="AirCoins"):
        """Coins at given (x, y) points (the body's path through the air)."""
        parent = {"name": self.name(name), "children": []}
        for k, (x, y) in enumerate(pts):
            parent["children"].append({"name": f"Coin{k}", "template": "Props/Coin", "position": vec(x, y, 0)})
        self.coins += len(pts)
        self.props.add("coin")
        return self.add(parent)

    def checkpoint(self, x, y=0.0, comment=None):
        cid = self.checkpoints
        self.checkpoints += 1
        n = f"CheckPoint{cid}"
        p = f"Track/{n}"
        node = {
            "name": n, "tag": "CheckPoint", "position": vec(x, y, 0),
            "comment": comment or f"Checkpoint {cid}.",
            "components": [
                {"type": "BoxCollider", "isTrigger": True, "center": [0, 2, 0], "size": [1, 4, 4]},
                {"type": "CheckPoint", "checkpoint_id": cid,
                 "CheckPoint_Mesh": [f"{p}/PostNear", f"{p}/PostFar", f"{p}/Banner"],
                 "Signal_on": "CheckpointOn", "Light_on_off": [f"{p}/LightOff", f"{p}/LightOn"]},
            ],
            "children": [
                part("PostNear", (0, 1.75, -2.2), (0.2, 3.5, 0.2), "Box", "CheckpointOff"),
                part("PostFar", (0, 1.75, 2.2), (0.2, 3.5, 0.2), "Box", "CheckpointOff"),
                part("Banner", (0, 3.6, 0), (0.25, 0.45, 4.6), "Box", "CheckpointOff"),
                part("LightOff", (0, 4.05, -2.2), (0.3, 0.3, 0.3), "Sphere", "Hazard"),
                dict(part("LightOn", (0, 4.05, -2.2), (0.3, 0.3, 0.3), "Sphere", "CheckpointOn"), active=False),
            ],
        }
        return self.add(node)

    def finish(self, x, y=0.0):
        checker = {"color": [0.1, 0.1, 0.1], "texture": "Checker", "worldTiling": 2}
        self.finish_x = x
        node = {
            "name": "Finish", "tag": "FinishTrigger", "position": vec(x, y, 0),
            "comment": "The finish line: reaching it completes the level when its objectives are met.",
            "components": [{"type": "BoxCollider", "isTrigger": True, "center": [0, 3, 0], "size": [1, 6, 6]}],
            "children": [
                part("PostNear", (0, 2.5, -2.4), (0.3, 5, 0.3), "Box", "White"),
                part("PostFar", (0, 2.5, 2.4), (0.3, 5, 0.3), "Box", "White"),
                part("Banner", (0, 4.8, 0), (0.3, 0.8, 5.1), "Box", checker),
                part("Line", (0, 0.01, 0), (1, 0.02, 6), "Box", checker),
            ],
        }
        return self.add(node)

    def speed_zone(self, x, length=12, y=0.0):
        self.props.add("speed")
        self.zones.append((x, x + length))
        arrows = []
        n = max(2, int(length // 3))
        for k in range(n):
            ax = -length / 2 + length * (k + 0.5) / n
            arrows.append({"name": f"Arrow{k}", "position": vec(ax, 0.03, 0), "rotation": [90, 0, 0],
                           "scale": [0.9, 1.4, 1],
                           "components": [{"type": "MeshRenderer", "mesh": "Quad",
                                           "material": {"color": [1, 1, 1], "emission": 0.6}}]})
        node = {
            "name": self.name("SpeedZone"), "tag": "SpeedTriger", "position": vec(x + length / 2, y, 0),
            "comment": "A speed zone: the drive is a hundred times as strong inside, and leaving it lets go of "
                       "the accelerator (press it again).",
            "components": [
                {"type": "BoxCollider", "isTrigger": True, "center": [0, 1.25, 0], "size": vec(length, 2.5, 4)},
                {"type": "SpeedTrigger"},
            ],
            "children": [{"name": "Strip", "position": [0, 0.01, 0], "scale": vec(length, 0.02, 3),
                          "components": [{"type": "MeshRenderer", "mesh": "Box",
                                          "material": {"color": [0.2, 0.8, 1], "emission": 0.5}}]}] + arrows,
        }
        return self.add(node)

    def prop(self, template, x, y=0.0, z=0.0, kind=None, name=None, rotation=None, comment=None, **extra):
        node = {"name": self.name(name or template.split("/")[-1]), "template": template,
                "position": vec(x, y, z)}
        if rotation:
            node["rotation"] = vec(*rotation)
        if comment:
            node["comment"] = comment
        node.update(extra)
        if kind:
            self.props.add(kind)
        return self.add(node, scenery=abs(z) > DEPTH)

    # ---- props (templates under content/Props) ----------------------
    def mine(self, x, y=0.0, count=1, step=1.2):
        for k in range(count):
            self.prop("Props/Mine", x + k * step, y, kind="mine")

    def pipe(self, x, y=0.0):
        """A see-through pipe from x to x + 12 on a flat stretch at y."""
        return self.prop("Props/Pipe", x + 6, y, kind="pipe")

    def switch(self, x, y=0.0, barrier_x=None, barrier_y=None):
        """An obstacle switch at x and the barrier it removes."""
        self.prop("Props/Switch", x, y, kind="switch")
        self.prop("Props/Barrier", barrier_x, y if barrier_y is None else barrier_y, kind="barrier")

    def chain(self, x, y=0.0):
        """Dominoes behind the track from x to x + 8.5, tipped by the front wheel."""
        return self.prop("Props/Chain", x, y, kind="chain")

    def mirror(self, x, y=0.0, length=24):
        node = self.prop("Props/MirrorFloor", x + length / 2, y, kind="mirror")
        if length != 24:
            node["scale"] = vec(length / 24, 1, 1)
        return node

    def fan(self, x, z=6.0, y=0.0):
        self.props.add("fan")
        return self.add({"name": self.name("Fan"), "template": "Props/Fan", "position": vec(x, y, z)}, scenery=True)

    def spinner(self, x, z=8.0, y=0.0):
        self.props.add("spinner")
        return self.add({"name": self.name("Spinner"), "template": "Props/Spinner", "position": vec(x, y, z)},
                        scenery=True)

    def water(self, x, z=7.0, y=0.0):
        """A pond with a bobbing buoy (a floater) and a turning raft."""
        self.props.update(("water", "floater"))
        return self.add({"name": self.name("Water"), "template": "Props/Water", "position": vec(x, y, z)},
                        scenery=True)

    def buoy(self, x, z, y=0.25):
        self.props.add("floater")
        return self.add({"name": self.name("Buoy"), "template": "Props/Buoy", "position": vec(x, y, z)}, scenery=True)

    def blimp(self, x, y=9.0, z=20.0):
        """A blimp flying towards +x (a mover)."""
        self.props.add("mover")
        return self.add({"name": self.name("Blimp"), "template": "Props/Blimp", "position": vec(x, y, z),
                         "rotation": [0, 90, 0]}, scenery=True)

    def ball_pit(self, x, z=7.0, y=0.0):
        """A glass box of a fixed set of balls lifted by wind zones (no
        spawner: the riding touches would make a ball every frame)."""
        self.props.update(("wind", "balls"))
        return self.add({"name": self.name("BallPit"), "template": "Props/BallPit", "position": vec(x, y, z)},
                        scenery=True)

    # ---- scenery ------------------------------------------------------
    def tree(self, x, z, height=3.0, crown=2.4, trunk="Brown", leaves="DarkGreen", pine=False):
        """A broadleaf tree (a trunk under a cluster of leafy lumps) or a pine
        (three stacked cones over a short trunk), standing on the ground."""
        if pine:
            crown_h = height * 1.5
            children = [
                part("Trunk", (0, height * 0.2, 0), (0.35, height * 0.4, 0.35), "Cylinder", trunk),
                part("Crown", (0, height * 0.3 + crown_h / 2, 0), (crown, crown_h, crown), "PineCrown", leaves),
            ]
        else:
            children = [
                part("Trunk", (0, height / 2, 0), (0.4, height, 0.4), "Cylinder", trunk),
                part("Crown", (0, height + crown * 0.3, 0), (crown * 1.2, crown, crown * 1.2), "LeafCrown", leaves),
            ]
        node = {"name": self.name("Tree"), "position": vec(x, 0, z), "children": children}
        return self.add(node, scenery=True)

    def rock(self, x, z, size=1.5, y=0.0, material="Rock"):
        """A boulder resting on the ground at height y (sunk 5 % into it)."""
        h = size * 0.8
        node = part(self.name("Rock"), (x, y + h * 0.45, z), (size * 1.3, h, size), "Boulder", material)
        return self.add(node, scenery=True)

    def cactus(self, x, z, height=2.5):
        node = {"name": self.name("Cactus"), "position": vec(x, 0, z), "children": [
            part("Stem", (0, height / 2, 0), (0.5, height, 0.5), "Cylinder", "Green"),
            part("Arm", (0.45, height * 0.55, 0), (0.9, 0.3, 0.3), "Cylinder", "Green", rot=(0, 0, 90)),
            part("ArmTip", (0.8, height * 0.7, 0), (0.3, 0.7, 0.3), "Cylinder", "Green"),
        ]}
        return self.add(node, scenery=True)

    def pylon(self, x, z, height=8.0, material="Metal"):
        node = {"name": self.name("Pylon"), "position": vec(x, 0, z), "children": [
            part("Mast", (0, height / 2, 0), (0.35, height, 0.35), "Box", material),
            part("Lamp", (0, height + 0.2, 0), (0.8, 0.3, 0.5), "Box", {"color": [1, 0.9, 0.6], "emission": 0.9}),
        ]}
        return self.add(node, scenery=True)

    # ---- output -------------------------------------------------------
    def json(self):
        self._lay_ground()
        return {"name": f"Level_{self.index}", "comment": self.comment,
                "children": [{"name": "Track", "children": self.track},
                             {"name": "Scenery", "children": self.scenery}]}


def part(name, pos, scale, mesh, material, rot=None):
    node = {"name": name, "position": vec(*pos), "scale": vec(*scale),
            "components": [{"type": "MeshRenderer", "mesh": mesh, "material": material}]}
    if rot:
        node["rotation"] = vec(*rot)
    return node


def fmt(v):
    v = r3(v)
    return str(v)


def chamfer(pts, r):
    """Cuts every corner between two sloped stretches: the corner point is
    replaced by the points at distance r (at most a third of each stretch)
    along both, so crests and hollows are rounded."""
    out = [pts[0]]
    for i in range(1, len(pts) - 1):
        (ax, ay), (bx, by), (cx, cy) = pts[i - 1], pts[i], pts[i + 1]
        l1 = math.hypot(bx - ax, by - ay)
        l2 = math.hypot(cx - bx, cy - by)
        if l1 < 1e-6 or l2 < 1e-6 or bx - ax < 1e-6 or cx - bx < 1e-6:
            out.append(pts[i])
            continue
        d1, d2 = min(r, l1 / 3), min(r, l2 / 3)
        out.append((bx - (bx - ax) / l1 * d1, by - (by - ay) / l1 * d1))
        out.append((bx + (cx - bx) / l2 * d2, by + (cy - by) / l2 * d2))
    out.append(pts[-1])
    return out


def merge_collinear(pts):
    out = [pts[0]]
    for p in pts[1:]:
        if abs(p[0] - out[-1][0]) < 1e-9 and abs(p[1] - out[-1][1]) < 1e-9:
            continue
        if len(out) >= 2:
            (ax, ay), (bx, by) = out[-2], out[-1]
            cross = (bx - ax) * (p[1] - ay) - (by - ay) * (p[0] - ax)
            if abs(cross) < 1e-6 and p[0] > bx:
                out[-1] = p
                continue
        out.append(p)
    return out


def dump(node):
    """JSON laid out for reading: one line per small object or list."""
    return _dump(node, 0) + "\n"


def _dump(v, ind):
    flat = json.dumps(v, separators=(", ", ": "))
    if len(flat) + ind <= 110:
        return flat
    pad = "  " * (ind + 1)
    if isinstance(v, dict):
        items = [f'{pad}{json.dumps(k)}: {_dump(x, ind + 1)}' for k, x in v.items()]
        return "{\n" + ",\n".join(items) + "\n" + "  " * ind + "}"
    if isinstance(v, list):
        if all(not isinstance(x, (dict, list)) for x in v):
            # numbers: wrap to lines
            lines, cur = [], []
            for x in v:
                cur.append(json.dumps(x))
                if len(", ".join(cur)) > 100:
                    lines.append(", ".join(cur))
                    cur = []
            if cur:
                lines.append(", ".join(cur))
            return "[\n" + ",\n".join(pad + l for l in lines) + "\n" + "  " * ind + "]"
        items = [pad + _dump(x, ind + 1) for x in v]
        return "[\n" + ",\n".join(items) + "\n" + "  " * ind + "]"
    return flat


# ---- Course: lays a level's obstacles one after another ---------------------

class Course:
    """Lays obstacles in riding order from a cursor x on a floor at height
    0: each method lays one thing at the cursor and moves the cursor past it
    and a run-up `gap` (metres of flat before the next thing). Keeping the
    gaps short keeps the rider busy; every method returns the x where its
    thing ends."""

    def __init__(self, L, x, gap=12.0, land=24.0, material="Track"):
        self.L, self.x, self.gap, self.land, self.material = L, float(x), gap, land, material

    def _next(self, end, gap=None):
        self.x = end + (self.gap if gap is None else gap)
        return end

    def _landed(self, end, gap=None):
        """After a thing that throws the bike into the air at speed: room to
        land before the next thing (landing on an upslope loops it over)."""
        return self._next(end, self.land if gap is None else gap)

    def flat(self, d):
        self.x += d
        return self.x

    def rollers(self, n, h=0.4, w=7.0, gap=None):
        """n rounded rollers a held throttle rides: sharp crests at speed
        throw the bike onto its nose."""
        x = self.x
        pts = [(x, 0)]
        for k in range(n):
            pts += [(x + w * k + w / 2, h), (x + w * (k + 1), 0)]
        self.L.profile(pts, material=self.material, name="Rollers", bottom=0, smooth=w / 5,
                       comment=f"{n} rounded rollers {fmt(h)} m high, {fmt(w)} m apart.")
        return self._next(x + n * w, gap)

    def table(self, h, top, up=12.0, down=12.0, coins=0, gap=None):
        """A table with rounded crests (a sharp crest at speed throws the bike
        onto its nose), with `coins` 3 m apart over the middle of its top."""
        if coins:
            mid = self.x + h / math.tan(math.radians(up)) + top / 2
            self.L.coin(mid - 1.5 * (coins - 1), h + 1.1, count=coins, step=(3, 0))
        return self._landed(self.L.hill(self.x, h, up, top, down, material=self.material, name="Table", smooth=4),
                            gap)

    def ledge(self, h, deck, up=18.0, gap=None):
        """Up a ramp to a deck that ends in a sheer drop."""
        return self._landed(self.L.table(self.x, h, up, deck, 90, material=self.material, name="Ledge"), gap)

    def hill(self, h, up, top, down, gap=None):
        return self._landed(self.L.hill(self.x, h, up, top, down, material=self.material), gap)

    def stairs(self, h, steps, tread=8.0, up=20.0, gap=None):
        """Up a ramp to h, then down in `steps` sheer steps of `tread` each."""
        x, dh = self.x, h / steps
        pts = [(x, 0), (x + h / math.tan(math.radians(up)), h)]
        for k in range(steps):
            xe = pts[-1][0] + tread
            pts += [(xe, h - k * dh), (xe, h - (k + 1) * dh)]
        self.L.profile(pts, material=self.material, name="Stairs", bottom=0,
                       comment=f"Up to {fmt(h)} m and down {steps} steps of {fmt(dh)} m.")
        return self._landed(pts[-1][0], gap)

    def valley(self, depth, floor, slope=18.0, gap=None):
        return self._next(self.L.valley(self.x, depth, slope, floor, slope, material=self.material), gap)

    def _mined_pit(self, a, b, depth, mines):
        """A pit from a to b, `depth` deep, with `mines` spread over its floor."""
        self.L.pit(a, b, depth)
        if mines:
            step = (b - a - 2) / max(1, mines - 1)
            self.L.mine(a + 1, -depth, count=mines, step=step)

    def pit_jump(self, h, lip, width, depth=4.0, mines=0, gap=None):
        """A kicker and, past its lip, a pit `width` long with `mines` on its floor."""
        e = self.L.kicker(self.x, h, lip)
        a, b = e + 1, e + 1 + width
        self._mined_pit(a, b, depth, mines)
        return self._landed(b, gap)

    def pair(self, h, lip, width, land_h=None, land_deg=20.0, depth=4.0, deck=3.0, mines=0, gap=None):
        """A ramp pair: a kicker, a pit `width` long, a landing deck and slope."""
        land_h = h if land_h is None else land_h
        e = self.L.kicker(self.x, h, lip)
        a, b = e + 0.5, e + 0.5 + width
        self._mined_pit(a, b, depth, mines)
        self.L.profile([(b, 0), (b, land_h)], material="Wood", name="LandingWall", bottom=0)
        end = self.L.landing(b + deck, land_h, land_deg, deck=deck)
        return self._next(end, gap)

    def kicker(self, h, lip, run_out=26.0, mines=0, gap=None):
        """A kicker onto flat ground, with `mines` where a short jump lands."""
        e = self.L.kicker(self.x, h, lip)
        for k in range(mines):
            self.L.mine(e + 6 + 1.6 * k)
        return self._next(e + run_out, gap)

    def checkpoint(self, y=0.0, comment=None, gap=6.0):
        self.L.checkpoint(self.x, y, comment=comment)
        return self._next(self.x, gap)

    def coins(self, n, step=2.5, y=1.1):
        """Coins along the next stretch (the cursor does not move)."""
        self.L.coin(self.x, y, count=n, step=(step, 0))

    def pipe(self, gap=None):
        self.L.pipe(self.x)
        return self._next(self.x + 12, gap)

    def chain(self, gap=None):
        self.L.chain(self.x)
        return self._next(self.x + 9, gap)

    def speed(self, length=12, gap=None):
        self.L.speed_zone(self.x, length)
        return self._next(self.x + length, gap)

    def switch(self, barrier=14.0, gap=None):
        """A switch, and the barrier it opens `barrier` further on."""
        self.L.switch(self.x, barrier_x=self.x + barrier)
        return self._next(self.x + barrier, gap)

    def mines(self, count, step=1.6, gap=None):
        self.L.mine(self.x, count=count, step=step)
        return self._next(self.x + count * step, gap)
