#!/usr/bin/env python3
"""Writes the obstacle templates and their plain-part meshes into content/bundles/obstacles/.

    python3 tools/art/make_obstacles.py            # from the repository's root

The output is committed; run this again after changing it and commit what it writes. The style of
every template is the same: the parts that hit (each carries a collider) are drawn with the
built-in meshes, so the course material tints them with the level's obstacle colour; dark hazard
bands on them and every harmless part (posts, frames, hubs, rails: no collider, off the hero's
path) use the vertex-coloured meshes written here, which keep their own plain colours.
"""
import json
import math
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
OUT = os.path.join(ROOT, "content", "bundles", "obstacles")
HIT_LAYER = 9  # the obstacle layer the path sweep and the hero's contacts look at

PLAIN = (0.87, 0.89, 0.92, 1)   # posts, frames
STEEL = (0.50, 0.55, 0.62, 1)   # hubs, axles, rails, counterweights
BAND = (0.16, 0.17, 0.21, 1)    # hazard bands on hitting parts


def r4(v):
    return round(v, 4)


# ---- meshes -------------------------------------------------------------------------------------

def box_mesh(color):
    pos, nrm, uv, col, idx = [], [], [], [], []
    faces = [((1, 0, 0), (0, 0, 1), (0, 1, 0)), ((-1, 0, 0), (0, 0, -1), (0, 1, 0)),
             ((0, 1, 0), (1, 0, 0), (0, 0, 1)), ((0, -1, 0), (1, 0, 0), (0, 0, -1)),
             ((0, 0, 1), (-1, 0, 0), (0, 1, 0)), ((0, 0, -1), (1, 0, 0), (0, 1, 0))]
    for n, u, v in faces:
        base = len(pos) // 3
        for su, sv in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
            p = [0.5 * n[k] + 0.5 * su * u[k] + 0.5 * sv * v[k] for k in range(3)]
            pos += [r4(x) for x in p]
            nrm += list(n)
            uv += [(su + 1) / 2, (sv + 1) / 2]
            col += list(color)
        idx += [base, base + 1, base + 2, base, base + 2, base + 3]
    return {"positions": pos, "normals": nrm, "uvs": uv, "colors": col, "indices": idx}


def cylinder_mesh(color, segments=20):
    """Radius 0.5, height 2 along y, with caps: the size of the built-in cylinder."""
    pos, nrm, col, idx = [], [], [], []

    def vert(p, n):
        pos.extend(r4(x) for x in p)
        nrm.extend(r4(x) for x in n)
        col.extend(color)
        return len(pos) // 3 - 1

    for i in range(segments):
        a0 = 2 * math.pi * i / segments
        a1 = 2 * math.pi * (i + 1) / segments
        c0, s0, c1, s1 = math.cos(a0), math.sin(a0), math.cos(a1), math.sin(a1)
        v = [vert((0.5 * c0, -1, 0.5 * s0), (c0, 0, s0)), vert((0.5 * c1, -1, 0.5 * s1), (c1, 0, s1)),
             vert((0.5 * c1, 1, 0.5 * s1), (c1, 0, s1)), vert((0.5 * c0, 1, 0.5 * s0), (c0, 0, s0))]
        idx += [v[0], v[1], v[2], v[0], v[2], v[3]]
        for y in (1, -1):
            a = vert((0, y, 0), (0, y, 0))
            b = vert((0.5 * c0, y, 0.5 * s0), (0, y, 0))
            c = vert((0.5 * c1, y, 0.5 * s1), (0, y, 0))
            idx += [a, b, c]
    return {"positions": pos, "normals": nrm, "colors": col, "indices": idx}


MESHES = {
    "Plain.mesh.json": box_mesh(PLAIN),
    "Steel.mesh.json": box_mesh(STEEL),
    "Band.mesh.json": box_mesh(BAND),
    "PlainPole.mesh.json": cylinder_mesh(PLAIN),
    "SteelPole.mesh.json": cylinder_mesh(STEEL),
    "BandDisc.mesh.json": cylinder_mesh(BAND, 28),
}


# ---- template pieces ----------------------------------------------------------------------------

def obj(name, position=None, rotation=None, scale=None, components=None, children=None, layer=None):
    o = {"name": name}
    if layer is not None:
        o["layer"] = layer
    if position is not None:
        o["position"] = [r4(v) for v in position]
    if rotation is not None:
        o["rotation"] = [r4(v) for v in rotation]
    if scale is not None:
        o["scale"] = [r4(v) for v in scale]
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


def renderer(mesh, shadow=True):
    fields = {"Mesh": mesh}
    if shadow:
        fields["CastShadow"] = True
    return {"type": "MeshRenderer", "fields": fields}


def hit_box(name, position, scale, rotation=None):
    """A hitting piece: a built-in cube the course material tints, with its box collider."""
    return obj(name, position, rotation, scale, [renderer("Cube"), {"type": "BoxCollider"}], layer=HIT_LAYER)


def hit_ball(name, position, diameter):
    return obj(name, position, None, [diameter] * 3, [renderer("Sphere"), {"type": "SphereCollider"}], layer=HIT_LAYER)


def band(name, position, scale, rotation=None):
    """A dark hazard band on a hitting piece (drawn only)."""
    return obj(name, position, rotation, scale, [renderer("Band.mesh.json", shadow=False)])


def band_disc(name, position, diameter, thickness, rotation=None):
    return obj(name, position, rotation, [diameter, thickness / 2, diameter], [renderer("BandDisc.mesh.json", shadow=False)])


def plain(name, position, scale, rotation=None, mesh="Plain.mesh.json", shadow=True):
    return obj(name, position, rotation, scale, [renderer(mesh, shadow)])


def steel(name, position, scale, rotation=None, shadow=True):
    return plain(name, position, scale, rotation, "Steel.mesh.json", shadow)


def pole(name, position, height, radius, mesh="PlainPole.mesh.json", rotation=None):
    """A cylinder standing on `position` (its foot) unless rotated."""
    p = list(position)
    if rotation is None:
        p[1] += height / 2
    return obj(name, p, rotation, [radius * 2, height / 2, radius * 2], [renderer(mesh)])


def body(mass=40):
    return {"type": "Rigidbody", "fields": {"IsKinematic": True, "UseGravity": True, "Mass": mass}}


def obstacle(name, parts, move_time, children):
    return obj(name, components=[{"type": "Obstacle", "fields": {"SubObstacles": parts, "MoveTime": move_time}}],
               children=children)


def frame(name, xs, zs, height, beams):
    """Harmless posts standing at every (x, z) with steel feet, and the steel beams given as
    (position, size)."""
    out = []
    i = 0
    for x in xs:
        for z in zs:
            out.append(pole(f"{name}Post{i}", (x, 0, z), height, 0.18))
            out.append(steel(f"{name}Foot{i}", (x, 0.05, z), (0.6, 0.1, 0.6), shadow=False))
            i += 1
    for k, (p, s) in enumerate(beams):
        out.append(steel(f"{name}Beam{k}", p, s))
    return out


# ---- the templates ------------------------------------------------------------------------------

def gate():
    door = obj("Door", (0, 1.25, 0), components=[
        body(),
        {"type": "ObstacleForthBackSeq", "fields": {"Pos1": [0, 1.25, 0], "Pos2": [0, 4.5, 0], "PauseBetween": 0.6,
                                                    "PauseBetweenSequences": 0.4, "EaseType": 4}}],
        children=[hit_box("Panel", (0, 0, 0), (6, 2.5, 1.0)),
                  band("EdgeBand", (0, -1.0, 0), (6.04, 0.3, 1.04)),
                  band("TopBand", (0, 1.0, 0), (6.04, 0.18, 1.04))])
    return obstacle("Gate", ["Door"], 0.8, [door] + frame("Frame", (-3.35, 3.35), (0,), 6.1,
                                                          [((0, 6.2, 0), (7.3, 0.25, 0.45))]))


def slider():
    block = obj("Block", (-3, 1.25, 0), components=[
        body(),
        {"type": "ObstacleForthBackSeq", "fields": {"Pos1": [-3, 1.25, 0], "Pos2": [3, 1.25, 0], "PauseBetween": 0.5,
                                                    "EaseType": 4}}],
        children=[hit_box("Body", (0, 0, 0), (2.5, 2.5, 1.5)),
                  band("BandL", (-1.0, 0, 0), (0.3, 2.54, 1.54)),
                  band("BandR", (1.0, 0, 0), (0.3, 2.54, 1.54))])
    return obstacle("Slider", ["Block"], 1.2, [
        block,
        steel("Track", (0, 0.03, 0), (9.4, 0.06, 0.5), shadow=False),
        plain("StopL", (-4.7, 0.5, 0), (0.5, 1.0, 1.2)),
        plain("StopR", (4.7, 0.5, 0), (0.5, 1.0, 1.2))])


def crusher():
    def wall(name, side):
        x0, x1 = 5.0 * side, 1.25 * side
        return obj(name, (x0, 1.3, 0), components=[
            body(),
            {"type": "ObstacleForthBackSeq", "fields": {"Pos1": [x0, 1.3, 0], "Pos2": [x1, 1.3, 0], "PauseBetween": 0.5,
                                                        "PauseBetweenSequences": 0.3, "EaseType": 10}}],
            children=[hit_box("Body", (0, 0, 0), (2.5, 2.6, 1.6)),
                      band("Face", (-1.1 * side, 0, 0), (0.3, 2.64, 1.64)),
                      band("Top", (0, 1.2, 0), (2.54, 0.2, 1.64))])
    return obstacle("Crusher", ["LeftWall", "RightWall"], 1.0, [
        wall("LeftWall", -1), wall("RightWall", 1),
        steel("Rail", (0, 0.03, 0), (13, 0.06, 0.5), shadow=False),
        plain("HousingL", (-6.7, 1.5, 0), (0.6, 3.0, 2.0)),
        plain("HousingR", (6.7, 1.5, 0), (0.6, 3.0, 2.0))])


def hub(name, position, axis, length=0.5, radius=0.3):
    rotation = {"x": (0, 0, 90), "y": (0, 0, 0), "z": (90, 0, 0)}[axis]
    return obj(name, position, rotation, [radius * 2, length / 2, radius * 2], [renderer("SteelPole.mesh.json")])


def hammer():
    pivot = obj("Pivot", (0, 6.5, 0), (0, 0, -70), components=[
        body(),
        {"type": "ObstacleRotateSeq", "fields": {"StartPos": [0, 0, -70], "EndPos": [0, 0, 70], "PauseBetween": 0.3,
                                                 "EaseType": 4}}],
        children=[hit_box("Handle", (0, -2.4, 0), (0.3, 4.8, 0.3)),
                  hit_box("Head", (0, -5.5, 0), (1.8, 1.4, 1.6)),
                  band("HeadBandL", (-0.65, -5.5, 0), (0.22, 1.44, 1.64)),
                  band("HeadBandR", (0.65, -5.5, 0), (0.22, 1.44, 1.64)),
                  hub("Hub", (0, 0, 0.5), "z", 1.3, 0.2)])
    return obstacle("Hammer", ["Pivot"], 1.2, [pivot] + frame("Frame", (-3.8, 3.8), (1.2,), 6.6, [
        ((0, 6.5, 1.2), (7.8, 0.2, 0.2))]))


def pendulum():
    pivot = obj("Pivot", (0, 6, 0), (-60, 0, 0), components=[
        body(),
        {"type": "ObstacleRotateSeq", "fields": {"StartPos": [-60, 0, 0], "EndPos": [60, 0, 0], "PauseBetween": 0.2,
                                                 "EaseType": 7}}],
        children=[hit_box("Rod", (0, -1.75, 0), (0.2, 3.5, 0.2)),
                  hit_ball("Ball", (0, -4.5, 0), 2),
                  band_disc("BallBand", (0, -4.5, 0), 2.04, 0.3),
                  hub("Hub", (0, 0, 0), "x", 0.6, 0.17)])
    return obstacle("Pendulum", ["Pivot"], 1.4, [pivot] + frame("Frame", (-3.6, 3.6), (0,), 6.1, [
        ((0, 6.0, 0), (7.4, 0.2, 0.2))]))


def spinning_gantry():
    """The harmless stand of a part that turns about the road's axis at (0, 3.5, 0): an axle from
    the hub back to a bar between two side posts, all of it behind the turning part and below the
    follow camera's path."""
    return frame("Frame", (-3.9, 3.9), (1.2,), 4.0, [((0, 3.5, 1.2), (7.8, 0.25, 0.25)),
                                                       ((0, 3.5, 0.75), (0.35, 0.35, 0.9))])


def spinner():
    pivot = obj("Pivot", (0, 3.5, 0), components=[body(), {"type": "ObstacleRotate", "fields": {"RotateAround": [0, 0, 1]}}],
                children=[hit_box("Bar", (0, 0, 0), (0.6, 7, 1.5)),
                          band("TipBandA", (0, 3.0, 0), (0.64, 0.5, 1.54)),
                          band("TipBandB", (0, -3.0, 0), (0.64, 0.5, 1.54)),
                          hub("Hub", (0, 0, -0.2), "z", 2.0, 0.45)])
    return obstacle("Spinner", ["Pivot"], 4, [pivot] + spinning_gantry())


def fan():
    pivot = obj("Pivot", (0, 3.5, 0), components=[body(), {"type": "ObstacleRotate", "fields": {"RotateAround": [0, 0, 1]}}],
                children=[hit_box("BarA", (0, 0, 0), (0.55, 6.6, 1.2)),
                          hit_box("BarB", (0, 0, 0), (6.6, 0.55, 1.2)),
                          band("TipA0", (0, 2.85, 0), (0.59, 0.45, 1.24)),
                          band("TipA1", (0, -2.85, 0), (0.59, 0.45, 1.24)),
                          band("TipB0", (2.85, 0, 0), (0.45, 0.59, 1.24)),
                          band("TipB1", (-2.85, 0, 0), (0.45, 0.59, 1.24)),
                          hub("Hub", (0, 0, -0.2), "z", 1.8, 0.55)])
    return obstacle("Fan", ["Pivot"], 5, [pivot] + spinning_gantry())


def turnstile():
    arm = [hit_box("Arm", (3.65, 0, 0), (6.9, 0.4, 0.4))]
    arm += [band(f"Band{i}", (1.4 + 1.4 * i, 0, 0), (0.35, 0.44, 0.44)) for i in range(5)]
    pivot = obj("Pivot", (-3.7, 1.0, 0), components=[body(), {"type": "ObstacleRotate", "fields": {"RotateAround": [0, 1, 0]}}],
                children=arm + [steel("Counter", (-0.8, 0, 0), (1.0, 0.5, 0.5)),
                                hub("Collar", (0, 0, 0), "y", 0.6, 0.34)])
    return obstacle("Turnstile", ["Pivot"], 3, [
        pivot,
        pole("Post", (-3.7, 0, 0), 2.3, 0.26),
        steel("Cap", (-3.7, 2.38, 0), (0.7, 0.16, 0.7)),
        steel("Foot", (-3.7, 0.05, 0), (0.9, 0.1, 0.9), shadow=False)])


def barrier():
    arm = [hit_box("Arm", (3.6, 0, 0), (6.8, 0.32, 0.32))]
    arm += [band(f"Band{i}", (1.0 + 1.25 * i, 0, 0), (0.5, 0.36, 0.36)) for i in range(5)]
    pivot = obj("Pivot", (-3.4, 1.3, 0), components=[
        body(),
        {"type": "ObstacleRotateSeq", "fields": {"StartPos": [0, 0, 0], "EndPos": [0, 0, 80], "PauseBetween": 0.5,
                                                 "PauseBetweenSequences": 0.2, "EaseType": 4}}],
        children=arm + [steel("Counterweight", (-0.75, 0, 0), (0.8, 0.65, 0.55)),
                        hub("Hinge", (0, 0, 0), "z", 0.7, 0.22)])
    return obstacle("Barrier", ["Pivot"], 1.0, [
        pivot,
        pole("Post", (-3.4, 0, 0.42), 1.55, 0.2),
        steel("Foot", (-3.4, 0.05, 0.42), (0.7, 0.1, 0.7), shadow=False),
        pole("Rest", (3.5, 0, 0.4), 1.1, 0.1),
        steel("RestFork", (3.5, 1.12, 0.22), (0.18, 0.1, 0.5))])


def pistons():
    parts, guides = [], []
    for i, z in enumerate((-2.6, 0, 2.6)):
        parts.append(obj(f"P{i}", (0, 1.25, z), components=[
            body(),
            {"type": "ObstacleForthBackSeq", "fields": {"Pos1": [0, 1.25, z], "Pos2": [0, 4.2, z], "PauseBetween": 0.5,
                                                        "EaseType": 10}}],
            children=[hit_box("Body", (0, 0, 0), (3, 2.5, 1.2)),
                      band("TopBand", (0, 1.05, 0), (3.04, 0.25, 1.24)),
                      band("FootBand", (0, -1.05, 0), (3.04, 0.16, 1.24))]))
        guides.append(pole(f"GuideL{i}", (-1.75, 0, z), 5.7, 0.14))
        guides.append(pole(f"GuideR{i}", (1.75, 0, z), 5.7, 0.14))
    group = obj("Group", components=[{"type": "ObstacleMultiWithDelay",
                                      "fields": {"TransformsToMove": ["Group/P0", "Group/P1", "Group/P2"], "Delay": 0.3}}],
                children=parts)
    return obstacle("Pistons", ["Group"], 1, [group] + guides + [
        steel("Base", (0, 0.04, 0), (4.0, 0.08, 8.6), shadow=False)])


def stompers():
    parts = []
    for i, z in enumerate((-2.4, 0, 2.4)):
        parts.append(obj(f"S{i}", (0, 4.4, z), components=[
            body(),
            {"type": "ObstacleForthBackSeq", "fields": {"Pos1": [0, 4.4, z], "Pos2": [0, 1.0, z], "PauseBetween": 0.35,
                                                        "PauseBetweenSequences": 0.3, "EaseType": 10}}],
            children=[hit_box("Body", (0, 0, 0), (2.6, 2.0, 1.4)),
                      band("EdgeBand", (0, -0.85, 0), (2.64, 0.3, 1.44)),
                      steel("Rod", (0, 1.45, 0), (0.3, 0.9, 0.3), shadow=False)]))
    group = obj("Group", components=[{"type": "ObstacleMultiWithDelay",
                                      "fields": {"TransformsToMove": ["Group/S0", "Group/S1", "Group/S2"], "Delay": 0.3,
                                                 "ChangeDirection": True}}],
                children=parts)
    beams = [((x, 6.0, 0), (0.35, 0.35, 6.6)) for x in (-3.3, 3.3)]
    beams += [((0, 6.0, z), (6.6, 0.25, 0.3)) for z in (-2.4, 0, 2.4)]
    return obstacle("Stompers", ["Group"], 1, [group] + frame("Gantry", (-3.3, 3.3), (-3.1, 3.1), 5.9, beams))


def twin_axes():
    def axe(name, z):
        return obj(name, (0, 6.2, z), (0, 0, -65), components=[
            body(),
            {"type": "ObstacleRotateSeq", "fields": {"StartPos": [0, 0, -65], "EndPos": [0, 0, 65], "PauseBetween": 0.25,
                                                     "EaseType": 4}}],
            children=[hit_box("Handle", (0, -2.3, 0), (0.26, 4.6, 0.26)),
                      hit_box("Blade", (0, -5.0, 0), (2.3, 1.3, 0.4)),
                      band("Edge", (0, -5.55, 0), (2.34, 0.22, 0.44)),
                      hub("Hub", (0, 0, 0), "z", 0.7, 0.28)])
    group = obj("Group", components=[{"type": "ObstacleMultiWithDelay",
                                      "fields": {"TransformsToMove": ["Group/A0", "Group/A1"], "Delay": 0.35}}],
                children=[axe("A0", -1.5), axe("A1", 1.5)])
    beams = [((0, 6.2, z), (7.8, 0.2, 0.2)) for z in (-1.5, 1.5)]
    beams += [((x, 6.2, 0), (0.3, 0.3, 5.4)) for x in (-3.9, 3.9)]
    return obstacle("TwinAxes", ["Group"], 1.2, [group] + frame("Frame", (-3.9, 3.9), (-2.6, 2.6), 6.1, beams))


def rolling_cube(name, x, depth, change_direction=True):
    pivots = [obj(f"P{k}", p) for k, p in enumerate(((-1, 0, 0), (-1, 2, 0), (1, 2, 0), (1, 0, 0)))]
    fields = {"ChangeDirection": change_direction, "Degrees": 90, "PauseBetween": 0.5, "XBounds": [-8, 4],
              "PivotPoints": []}
    cube = obj(name, (x, 0, 0), components=[body(), {"type": "ObstacleRotateAround", "fields": fields}],
               children=[hit_box("Body", (0, 1, 0), (2, 2, depth)),
                         band("Band", (0, 1, 0), (2.04, 0.35, depth + 0.04))] + pivots)
    return cube, fields


def roller():
    cubes = []
    for i, x in enumerate((2, -2, -6)):
        cube, fields = rolling_cube(f"Cube{i}", x, 2)
        fields["PivotPoints"] = [f"Row/Cube{i}/P{k}" for k in range(4)]
        cubes.append(cube)
    row = obj("Row", components=[{"type": "ObstacleEndlessRow",
                                  "fields": {"ObjectsToMove": ["Row/Cube0", "Row/Cube1", "Row/Cube2"]}}],
              children=cubes)
    return obstacle("Roller", ["Row"], 1, [row])


def tumbler():
    cube, fields = rolling_cube("Block", 3, 3.2)
    fields["PauseBetween"] = 0.35
    fields["PivotPoints"] = [f"Block/P{k}" for k in range(4)]
    return obstacle("Tumbler", ["Block"], 1.2, [cube])


TEMPLATES = [gate, slider, crusher, hammer, pendulum, barrier, spinner, fan, turnstile, pistons, stompers,
             twin_axes, roller, tumbler]


def write(name, doc):
    with open(os.path.join(OUT, name), "w", encoding="utf-8") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


def main():
    for name, mesh in MESHES.items():
        with open(os.path.join(OUT, name), "w", encoding="utf-8") as f:
            json.dump(mesh, f, separators=(",", ":"))
            f.write("\n")
    for make in TEMPLATES:
        doc = make()
        write(doc["name"] + ".json", doc)


if __name__ == "__main__":
    main()
