#!/usr/bin/env python3
"""Writes the hero's look and motion into content/bundles/general/: its vertex-coloured meshes
(hero_*.mesh.json), the meshes and decorations of its template (hero_Hero.json: clothes, hair, a
visor on the face, a backpack, gloves and shoes), its clips (hero_*.anim) from key poses and its
animator controller (hero_Hero.controller).

    python3 tools/art/make_hero.py            # from the repository's root

The output is committed; run this again after changing it and commit what it writes.

A pose gives each of the figure's 11 bones its local Euler angles (degrees, applied z, x, y as the
engine does) and the pelvis its height. Every bone turns about its joint: its position follows from
the joint (rest position + anchor, in the parent's frame) minus the turned anchor, so the clips are
sampled densely (30 keys a second) with the positions worked out per key.
"""
import json
import math
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
OUT = os.path.join(ROOT, "content", "bundles", "general")
RATE = 30  # keys per second

# bone: (path under the animated object, rest position in the parent, joint anchor in the bone)
BONES = {
    "Spine": ("Body/Pelvis/Spine", (0, 0.3, 0), (0, -0.2, 0)),
    "Head": ("Body/Pelvis/Spine/Head", (0, 0.37, 0), (0, -0.14, 0)),
    "UpperArm.L": ("Body/Pelvis/Spine/UpperArm.L", (-0.36, 0.15, 0), (0.19, 0, 0)),
    "LowerArm.L": ("Body/Pelvis/Spine/UpperArm.L/LowerArm.L", (-0.32, 0, 0), (0.15, 0, 0)),
    "UpperArm.R": ("Body/Pelvis/Spine/UpperArm.R", (0.36, 0.15, 0), (-0.19, 0, 0)),
    "LowerArm.R": ("Body/Pelvis/Spine/UpperArm.R/LowerArm.R", (0.32, 0, 0), (-0.15, 0, 0)),
    "UpperLeg.L": ("Body/Pelvis/UpperLeg.L", (-0.11, -0.29, 0), (0, 0.22, 0)),
    "LowerLeg.L": ("Body/Pelvis/UpperLeg.L/LowerLeg.L", (0, -0.42, 0), (0, 0.21, 0)),
    "UpperLeg.R": ("Body/Pelvis/UpperLeg.R", (0.11, -0.29, 0), (0, 0.22, 0)),
    "LowerLeg.R": ("Body/Pelvis/UpperLeg.R/LowerLeg.R", (0, -0.42, 0), (0, 0.21, 0)),
}
PELVIS_Y = 0.95


def rotate(e, v):
    """v turned by Euler angles e = (x, y, z) in degrees, applied z, then x, then y."""
    x, y, z = (math.radians(a) for a in e)
    vx, vy, vz = v
    vx, vy = vx * math.cos(z) - vy * math.sin(z), vx * math.sin(z) + vy * math.cos(z)
    vy, vz = vy * math.cos(x) - vz * math.sin(x), vy * math.sin(x) + vz * math.cos(x)
    vx, vz = vx * math.cos(y) + vz * math.sin(y), -vx * math.sin(y) + vz * math.cos(y)
    return (vx, vy, vz)


def rest_pose():
    """Standing: arms down by the sides, elbows a little bent forward."""
    return {"Pelvis": (0, 0, 0), "PelvisY": PELVIS_Y, "PelvisZ": 0,
            "Spine": (0, 0, 0), "Head": (0, 0, 0),
            "UpperArm.L": (0, 0, 78), "LowerArm.L": (0, 15, 0),
            "UpperArm.R": (0, 0, -78), "LowerArm.R": (0, -15, 0),
            "UpperLeg.L": (0, 0, 0), "LowerLeg.L": (0, 0, 0),
            "UpperLeg.R": (0, 0, 0), "LowerLeg.R": (0, 0, 0)}


def pose(**changes):
    """The rest pose with some bones changed. Arms: `arms=(swing, spread, elbow)` sets both arms at
    once (swing forward in degrees, spread away from the body, elbow bend), `arm_l`/`arm_r` one."""
    p = rest_pose()
    def arm(side, swing, spread, elbow):
        s = 1 if side == "L" else -1
        p["UpperArm." + side] = (-swing, 0, s * (78 - spread))
        p["LowerArm." + side] = (0, s * elbow, 0)
    if "arms" in changes:
        both = changes.pop("arms")
        arm("L", *both)
        arm("R", *both)
    for side in ("L", "R"):
        if "arm_" + side.lower() in changes:
            arm(side, *changes.pop("arm_" + side.lower()))
    for side in ("L", "R"):
        if "leg_" + side.lower() in changes:
            thigh, knee = changes.pop("leg_" + side.lower())
            p["UpperLeg." + side] = (-thigh, 0, 0)
            p["LowerLeg." + side] = (knee, 0, 0)
    if "legs" in changes:
        thigh, knee = changes.pop("legs")
        for side in ("L", "R"):
            p["UpperLeg." + side] = (-thigh, 0, 0)
            p["LowerLeg." + side] = (knee, 0, 0)
    for k, v in changes.items():
        key = {"pelvis_y": "PelvisY", "pelvis_z": "PelvisZ", "pelvis": "Pelvis", "spine": "Spine",
               "head": "Head"}.get(k, k)
        p[key] = v
    return p


def arms_pose(swing, spread, elbow, **changes):
    return pose(arms=(swing, spread, elbow), **changes)


def smooth(u):
    return u * u * (3 - 2 * u)


def lerp(a, b, u):
    if isinstance(a, tuple):
        return tuple(x + (y - x) * u for x, y in zip(a, b))
    return a + (b - a) * u


def sample(keys, t):
    """The pose at time t between key poses [(time, pose)], eased in and out between keys."""
    if t <= keys[0][0]:
        return keys[0][1]
    for (t0, p0), (t1, p1) in zip(keys, keys[1:]):
        if t <= t1:
            u = smooth((t - t0) / (t1 - t0)) if t1 > t0 else 1
            return {k: lerp(p0[k], p1[k], u) for k in p0}
    return keys[-1][1]


def r4(v):
    return round(v, 4)


def clip(keys, length, loop=False, events=None, wave=None, rate=RATE):
    """A clip document from key poses; `wave(t, pose)` may add a periodic motion on top."""
    times = [round(i / rate, 4) for i in range(int(round(length * rate)) + 1)]
    times[-1] = length
    tracks = {}
    def add(path, prop, t, value):
        tracks.setdefault((path, prop), []).append({"time": r4(t), "value": [r4(v) for v in value]})
    for t in times:
        p = sample(keys, t)
        if wave:
            p = wave(t, dict(p))
        add("Body/Pelvis", "position", t, (0, p["PelvisY"], p["PelvisZ"]))
        add("Body/Pelvis", "rotation", t, p["Pelvis"])
        for bone, (path, rest, anchor) in BONES.items():
            e = p[bone]
            turned = rotate(e, anchor)
            position = tuple(rest[k] + anchor[k] - turned[k] for k in range(3))
            add(path, "rotation", t, e)
            add(path, "position", t, position)
    doc = {"length": length, "loop": loop,
           "tracks": [{"path": path, "property": prop, "keys": ks} for (path, prop), ks in tracks.items()]}
    if events:
        doc["events"] = [{"time": t, "method": m} for t, m in events]
    return doc


# ---- the clips ----------------------------------------------------------------------------------

# One dash clip per dash: the hero's MoveTime is 0.6 s; the clip and its 0.1 s fade back to idle
# end a frame before the landing, so a tap right at the landing starts the next one at once.
MOVE_TIME = 0.6
DASH_FADE = 0.1
DASH_TIME = 0.48
DASH_RATE = 60  # the somersault turns fast: keys every frame keep the limbs on their joints
assert DASH_TIME + DASH_FADE < MOVE_TIME


def idle():
    base = rest_pose()
    def breathe(t, p):
        w = math.sin(2 * math.pi * t / 2.0)
        p["Spine"] = (2 + 2 * w, 0, 0)
        p["Head"] = (-2 * w, 4 * math.sin(2 * math.pi * t / 2.0 + 1.0), 0)
        p["PelvisY"] = PELVIS_Y - 0.008 - 0.008 * w
        p["UpperArm.L"] = (0, 0, 78 - 3 * w)
        p["UpperArm.R"] = (0, 0, -78 + 3 * w)
        p["Pelvis"] = (0, 0, 1.5 * math.sin(2 * math.pi * t / 2.0))
        return p
    return clip([(0, base), (2.0, base)], 2.0, loop=True, wave=breathe)


def bored():
    r = rest_pose()
    look_l = pose(head=(0, -45, 0), spine=(0, -10, 0))
    look_r = pose(head=(-5, 45, 0), spine=(0, 10, 0))
    stretch = arms_pose(10, 160, 20, spine=(-10, 0, 0), head=(-18, 0, 0), pelvis_y=PELVIS_Y + 0.02)
    stretch_hi = arms_pose(5, 170, 10, spine=(-14, 0, 0), head=(-22, 0, 0), pelvis_y=PELVIS_Y + 0.04)
    tap = pose(leg_r=(20, 25), pelvis_y=PELVIS_Y - 0.01)
    return clip([(0, r), (0.35, look_l), (0.75, look_l), (1.1, look_r), (1.35, look_r), (1.65, stretch),
                 (1.85, stretch_hi), (2.1, tap), (2.4, r)], 2.4)


def dash(fever):
    t = DASH_TIME
    r = rest_pose()
    crouch = arms_pose(-45, 10, 30, pelvis_y=0.8, legs=(40, 80), spine=(22, 0, 0), head=(-12, 0, 0))
    leap = arms_pose(-70, 15, 10, pelvis_y=1.25, pelvis_z=0.1, leg_l=(55, 40), leg_r=(-25, 85),
                     spine=(32, 0, 0), head=(-22, 0, 0))
    tuck = arms_pose(35, 30, 70, pelvis_y=1.35, legs=(75, 115), spine=(28, 0, 0), head=(-15, 0, 0))
    reach = arms_pose(20, 40, 30, pelvis_y=1.05, legs=(35, 35), spine=(12, 0, 0), head=(-6, 0, 0))
    land = arms_pose(15, 30, 35, pelvis_y=0.83, legs=(40, 78), spine=(20, 0, 0), head=(-8, 0, 0))
    if not fever:
        keys = [(0, r), (0.1 * t, crouch), (0.3 * t, leap), (0.55 * t, tuck), (0.78 * t, reach), (0.9 * t, land),
                (t, r)]
        return clip(keys, t, events=[(round(0.1 * t, 4), "OnJumpStart"), (round(0.85 * t, 4), "OnJumpStop")],
                    rate=DASH_RATE)
    # In fever: a tucked forward somersault over the obstacle.
    tight = arms_pose(50, 20, 110, pelvis_y=1.6, legs=(110, 135), spine=(35, 0, 0), head=(20, 0, 0))
    keys = [(0, r), (0.1 * t, crouch), (0.25 * t, leap), (0.4 * t, tight), (0.62 * t, tight), (0.8 * t, reach),
            (0.9 * t, land), (t, r)]
    def flip(time, p):
        u = min(max((time - 0.25 * t) / (0.55 * t), 0), 1)
        p["Pelvis"] = (360 * smooth(u), 0, 0)
        return p
    return clip(keys, t, events=[(round(0.1 * t, 4), "OnJumpStart"), (round(0.85 * t, 4), "OnJumpStop")], wave=flip,
                rate=DASH_RATE)


def fly():
    """The start of a run: a crouch, a leap with the arms flung up, a landing in a ready stance."""
    r = rest_pose()
    crouch = arms_pose(-40, 10, 25, pelvis_y=0.78, legs=(45, 90), spine=(25, 0, 0), head=(-15, 0, 0))
    up = arms_pose(15, 165, 5, pelvis_y=1.75, legs=(10, 20), spine=(-12, 0, 0), head=(-20, 0, 0))
    top = arms_pose(20, 150, 15, pelvis_y=1.85, legs=(45, 95), spine=(0, 0, 0), head=(-10, 0, 0))
    land = arms_pose(25, 35, 40, pelvis_y=0.82, legs=(42, 80), spine=(22, 0, 0), head=(-8, 0, 0))
    ready = arms_pose(30, 20, 60, pelvis_y=0.9, legs=(15, 28), spine=(12, 0, 0), head=(-4, 0, 0))
    return clip([(0, r), (0.18, crouch), (0.38, up), (0.52, top), (0.72, land), (0.86, ready), (1.0, r)], 1.0,
                events=[(1.0, "OnJumpComplete")])


def start_over():
    """A restart or a revive: a shake of the head and the arms, and back on guard."""
    r = rest_pose()
    a = arms_pose(10, 40, 20, head=(0, -25, 0), spine=(5, 0, 0))
    b = arms_pose(10, 40, 20, head=(0, 25, 0), spine=(5, 0, 0))
    ready = arms_pose(35, 15, 70, pelvis_y=0.9, legs=(14, 26), spine=(10, 0, 0))
    return clip([(0, r), (0.1, a), (0.2, b), (0.3, a), (0.4, ready), (0.5, r)], 0.5)


def win():
    """The finish: hops with both arms up, waving."""
    low = arms_pose(5, 150, 20, pelvis_y=0.9, legs=(18, 35), spine=(-6, 0, 0), head=(-15, 0, 0))
    high = arms_pose(5, 170, 5, pelvis_y=1.2, legs=(30, 60), spine=(-10, 0, 0), head=(-22, 0, 0))
    def wave(t, p):
        w = math.sin(2 * math.pi * t * 2)
        p["UpperArm.L"] = (p["UpperArm.L"][0], 0, p["UpperArm.L"][2] + 12 * w)
        p["UpperArm.R"] = (p["UpperArm.R"][0], 0, p["UpperArm.R"][2] + 12 * w)
        return p
    return clip([(0, low), (0.25, high), (0.5, low), (0.75, high), (1.0, low)], 1.0, loop=True, wave=wave)


# ---- the look -----------------------------------------------------------------------------------

SKIN = (1.0, 0.8, 0.64, 1)
JERSEY = (0.13, 0.5, 0.86, 1)
STRIPE = (0.97, 0.97, 0.97, 1)
SHORTS = (0.17, 0.23, 0.42, 1)
SOCK = (0.96, 0.96, 0.96, 1)
SHOE = (0.93, 0.27, 0.2, 1)
SOLE = (0.98, 0.98, 0.98, 1)
HAIR = (0.3, 0.19, 0.12, 1)
VISOR = (0.06, 0.08, 0.14, 1)
VISOR_GLINT = (0.35, 0.88, 0.98, 1)
PACK = (0.99, 0.63, 0.12, 1)
PACK_DARK = (0.75, 0.4, 0.06, 1)
GLOVE = (0.97, 0.97, 0.97, 1)


def capsule_mesh(color_at, segments=20, cap_rings=6, body_rows=8):
    """Radius 0.5, height 2 along y (hemispheres included), like the built-in capsule. Each quad
    takes one colour, from `color_at(y)` at its middle, so stripes have crisp edges."""
    rows = []  # (y, ring radius, normal y, normal radial)
    for i in range(cap_rings + 1):
        phi = -math.pi / 2 + (math.pi / 2) * i / cap_rings
        rows.append((-0.5 + 0.5 * math.sin(phi), 0.5 * math.cos(phi), math.sin(phi), math.cos(phi)))
    for i in range(1, body_rows + 1):
        rows.append((-0.5 + i / body_rows, 0.5, 0, 1))
    for i in range(1, cap_rings + 1):
        phi = (math.pi / 2) * i / cap_rings
        rows.append((0.5 + 0.5 * math.sin(phi), 0.5 * math.cos(phi), math.sin(phi), math.cos(phi)))
    pos, nrm, col, idx = [], [], [], []
    for (y0, r0, ny0, nr0), (y1, r1, ny1, nr1) in zip(rows, rows[1:]):
        color = color_at((y0 + y1) / 2)
        for j in range(segments):
            quad = []
            for (y, r, ny, nr), k in (((y0, r0, ny0, nr0), j), ((y0, r0, ny0, nr0), j + 1),
                                      ((y1, r1, ny1, nr1), j + 1), ((y1, r1, ny1, nr1), j)):
                a = 2 * math.pi * k / segments
                pos += [r4(r * math.cos(a)), r4(y), r4(r * math.sin(a))]
                nrm += [r4(nr * math.cos(a)), r4(ny), r4(nr * math.sin(a))]
                col += list(color)
                quad.append(len(pos) // 3 - 1)
            idx += [quad[0], quad[1], quad[2], quad[0], quad[2], quad[3]]
    return {"positions": pos, "normals": nrm, "colors": col, "indices": idx}


def box_mesh(bottom, top):
    """A unit cube shaded from `bottom` to `top` colour."""
    pos, nrm, col, idx = [], [], [], []
    faces = [((1, 0, 0), (0, 0, 1), (0, 1, 0)), ((-1, 0, 0), (0, 0, -1), (0, 1, 0)),
             ((0, 1, 0), (1, 0, 0), (0, 0, 1)), ((0, -1, 0), (1, 0, 0), (0, 0, -1)),
             ((0, 0, 1), (-1, 0, 0), (0, 1, 0)), ((0, 0, -1), (1, 0, 0), (0, 1, 0))]
    for n, u, v in faces:
        base = len(pos) // 3
        for su, sv in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
            p = [0.5 * n[k] + 0.5 * su * u[k] + 0.5 * sv * v[k] for k in range(3)]
            pos += [r4(x) for x in p]
            nrm += list(n)
            c = top if p[1] > 0 else bottom
            col += list(c)
        idx += [base, base + 1, base + 2, base, base + 2, base + 3]
    return {"positions": pos, "normals": nrm, "colors": col, "indices": idx}


def band(inside, outside, low, high):
    return lambda y: inside if low < y < high else outside


MESHES = {
    # The shapes of the 11 parts, in their unit capsule's y (the template scales and turns them).
    "hero_Torso.mesh.json": capsule_mesh(band(STRIPE, JERSEY, 0.1, 0.42)),
    "hero_Shorts.mesh.json": capsule_mesh(lambda y: SHORTS),
    "hero_Head.mesh.json": capsule_mesh(lambda y: SKIN),
    # Upper arms lie along x: the unit capsule's +y end is the elbow of the left arm and the
    # shoulder of the right one.
    "hero_SleeveL.mesh.json": capsule_mesh(lambda y: SKIN if y > 0.35 else JERSEY),
    "hero_SleeveR.mesh.json": capsule_mesh(lambda y: SKIN if y < -0.35 else JERSEY),
    "hero_Forearm.mesh.json": capsule_mesh(lambda y: SKIN),
    "hero_Thigh.mesh.json": capsule_mesh(lambda y: SHORTS if y > -0.25 else SKIN),
    "hero_Shin.mesh.json": capsule_mesh(lambda y: SOCK if y < -0.05 else SKIN),
    "hero_Hair.mesh.json": capsule_mesh(lambda y: HAIR, 16, 6, 0),
    "hero_Glove.mesh.json": capsule_mesh(lambda y: GLOVE, 12, 4, 0),
    "hero_Visor.mesh.json": box_mesh(VISOR, VISOR_GLINT),
    "hero_Pack.mesh.json": box_mesh(PACK_DARK, PACK),
    "hero_Shoe.mesh.json": box_mesh(SOLE, SHOE),
}

SHAPE_MESH = {"Pelvis": "hero_Shorts", "Spine": "hero_Torso", "Head": "hero_Head", "UpperArm.L": "hero_SleeveL",
              "UpperArm.R": "hero_SleeveR", "LowerArm.L": "hero_Forearm", "LowerArm.R": "hero_Forearm",
              "UpperLeg.L": "hero_Thigh", "UpperLeg.R": "hero_Thigh", "LowerLeg.L": "hero_Shin",
              "LowerLeg.R": "hero_Shin"}


def deco(name, mesh, position, scale, shadow=False):
    fields = {"Mesh": mesh + ".mesh.json", "Material": "hero_Body"}
    if shadow:
        fields["CastShadow"] = True
    return {"name": name, "layer": 10, "position": [r4(v) for v in position], "scale": [r4(v) for v in scale],
            "components": [{"type": "MeshRenderer", "fields": fields}]}


# Drawn-only pieces on the bones (no collider, so the ragdoll is the same 11 bodies).
DECORATIONS = {
    "Head": [deco("Hair", "hero_Hair", (0, 0.05, -0.014), (0.236, 0.086, 0.236)),
             deco("Visor", "hero_Visor", (0, -0.004, 0.087), (0.175, 0.058, 0.06))],
    "Spine": [deco("Pack", "hero_Pack", (0, 0.03, -0.168), (0.2, 0.24, 0.09))],
    "LowerArm.L": [deco("Glove", "hero_Glove", (-0.175, 0, 0), (0.1, 0.05, 0.1))],
    "LowerArm.R": [deco("Glove", "hero_Glove", (0.175, 0, 0), (0.1, 0.05, 0.1))],
    "LowerLeg.L": [deco("Shoe", "hero_Shoe", (0, -0.19, 0.04), (0.13, 0.08, 0.23), True)],
    "LowerLeg.R": [deco("Shoe", "hero_Shoe", (0, -0.19, 0.04), (0.13, 0.08, 0.23), True)],
}


def dress(template):
    """The template with each part's shape on its own mesh and the decorations on the bones, all
    drawn with the hero's body material (game/level/hero_ragdoll_look.cpp); the fever material for
    the shapes."""
    def walk(o):
        kids = o.get("children", [])
        name = o["name"]
        if name in SHAPE_MESH or name == "Pelvis":
            kids = [k for k in kids if k.get("name") not in {d["name"] for d in DECORATIONS.get(name, [])}]
            for k in kids:
                if k["name"] == "Shape":
                    for c in k["components"]:
                        if c["type"] == "MeshRenderer":
                            c["fields"]["Mesh"] = SHAPE_MESH[name] + ".mesh.json"
                            c["fields"]["Material"] = "hero_Body"
                            c["fields"]["CastShadow"] = name == "Spine"
            kids = [k for k in kids if k["name"] == "Shape"] + DECORATIONS.get(name, []) + \
                [k for k in kids if k["name"] != "Shape"]
            o["children"] = kids
        for k in kids:
            walk(k)
    walk(template)
    for child in template["children"]:
        if child["name"] != "Model":
            continue
        for c in child["components"]:
            # The controller is looked up by HeroAnimation when the hero wakes (game/level/
            # hero_animation.h): a bad one then leaves the hero standing instead of unloadable.
            if c["type"] == "Animator":
                c.pop("fields", None)
            if c["type"] == "HeroAnimation":
                c["fields"]["Animator"] = "Model"
                c["fields"]["ControllerAsset"] = "hero_Hero.controller"
    for c in template["components"]:
        if c["type"] == "HeroMoveHandler":
            c["fields"].pop("BodyColor", None)
            c["fields"].pop("FeverColor", None)
            c["fields"]["DefaultMaterial"] = "hero_Body"
            c["fields"]["FeverMaterial"] = "hero_Fever"
    return template


CLIPS = {"hero_Idle.anim": idle, "hero_Bored.anim": bored, "hero_Dash.anim": lambda: dash(False),
         "hero_DashFever.anim": lambda: dash(True), "hero_Fly.anim": fly, "hero_StartOver.anim": start_over,
         "hero_Win.anim": win}


def controller():
    """The hero's state machine: the parameters the hero mover and the boredom timer set, a state
    per clip, and the transitions between them."""
    def trigger(name):
        return {"name": name, "type": "trigger"}
    def on(param, to, duration, **more):
        t = {"from": "any", "to": to, "conditions": [{"param": param}], "duration": duration}
        t.update(more)
        return t
    def back(state, duration, **more):
        t = {"from": state, "to": "Idle", "exit_time": 1, "duration": duration}
        t.update(more)
        return t
    idle_again = [{"param": "IDLE", "op": "==", "value": 1}]
    return {
        "parameters": [{"name": "IDLE", "type": "int", "default": 1}] +
                      [trigger(n) for n in ("SJump1", "CJump1", "Fly", "StartOver", "Win1", "Bored")],
        "default": "Idle",
        "states": [{"name": n, "clip": "hero_" + n} for n in ("Idle", "Bored", "Dash", "DashFever", "Fly", "Win",
                                                             "StartOver")],
        "transitions": [
            on("Win1", "Win", 0.2), on("StartOver", "StartOver", 0.1), on("Fly", "Fly", 0.15),
            on("SJump1", "Dash", 0.05, can_transition_to_self=True),
            on("CJump1", "DashFever", 0.05, can_transition_to_self=True),
            {"from": "Idle", "to": "Bored", "conditions": [{"param": "Bored"}], "duration": 0.25},
            back("Bored", 0.25),
            back("Dash", DASH_FADE, conditions=idle_again), back("DashFever", DASH_FADE, conditions=idle_again),
            back("Fly", 0.2), back("StartOver", 0.2)]}


def main():
    for name, mesh in MESHES.items():
        with open(os.path.join(OUT, name), "w", encoding="utf-8") as f:
            json.dump(mesh, f, separators=(",", ":"))
            f.write("\n")
    path = os.path.join(OUT, "hero_Hero.json")
    with open(path, encoding="utf-8") as f:
        template = json.load(f)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(dress(template), f, indent=1)
        f.write("\n")
    with open(os.path.join(OUT, "hero_Hero.controller"), "w", encoding="utf-8") as f:
        json.dump(controller(), f, indent=1)
        f.write("\n")
    for name, make in CLIPS.items():
        with open(os.path.join(OUT, name), "w", encoding="utf-8") as f:
            json.dump(make(), f, separators=(",", ":"))
            f.write("\n")


if __name__ == "__main__":
    main()
