#!/usr/bin/env python3
"""Writes house.dxf, the bundled sample drawing: a small house plan in the release 11 DXF
format (AC1009), with layers in several colours and line types (one of them off), door,
window and table blocks inserted with scales and rotations (the table holding nested chair
inserts), arcs, circles, wide and closed polylines, a solid, a trace, points and texts.

Run it from anywhere; it writes house.dxf beside itself. Units are decimetres."""
import math
import os

out = []


def g(code, value):
    out.append("%3d" % code)
    out.append(str(value))


def num(v):
    return "%.4f" % v


def header():
    g(0, "SECTION"); g(2, "HEADER")
    g(9, "$ACADVER"); g(1, "AC1009")
    g(9, "$INSBASE"); g(10, num(0)); g(20, num(0)); g(30, num(0))
    g(9, "$LIMMIN"); g(10, num(0)); g(20, num(0))
    g(9, "$LIMMAX"); g(10, num(160)); g(20, num(120))
    g(9, "$FILLMODE"); g(70, 1)
    g(9, "$GRIDMODE"); g(70, 0)
    g(9, "$GRIDUNIT"); g(10, num(10)); g(20, num(10))
    # 14 March 2026, 09:30 and 17:45; two and a half hours of editing.
    g(9, "$TDCREATE"); g(40, "2461114.3958333")
    g(9, "$TDUPDATE"); g(40, "2461114.7395833")
    g(9, "$TDINDWG"); g(40, "0.1041667")
    g(0, "ENDSEC")


LINETYPES = [
    ("CONTINUOUS", "Solid", []),
    ("DASHED", "Dashed", [0.5, -0.25]),
    ("DASHDOT", "Dash-dot", [0.5, -0.25, 0.0, -0.25]),
    ("DOT", "Dotted", [0.0, -0.25]),
]

# name, DXF colour (negative: layer off), line type
LAYERS = [
    ("0", 7, "CONTINUOUS"),
    ("WALLS", 7, "CONTINUOUS"),
    ("DOORS", 3, "CONTINUOUS"),
    ("WINDOWS", 4, "CONTINUOUS"),
    ("FURNITURE", 6, "CONTINUOUS"),
    ("PIPES", 5, "DOT"),
    ("AXES", 1, "DASHDOT"),
    ("ROOF", 2, "DASHED"),
    ("TEXT", 2, "CONTINUOUS"),
    ("NOTES", -3, "CONTINUOUS"),
]


def tables():
    g(0, "SECTION"); g(2, "TABLES")
    g(0, "TABLE"); g(2, "LTYPE"); g(70, len(LINETYPES))
    for name, desc, pattern in LINETYPES:
        g(0, "LTYPE"); g(2, name); g(70, 0); g(3, desc); g(72, 65)
        g(73, len(pattern)); g(40, num(sum(abs(p) for p in pattern)))
        for p in pattern:
            g(49, num(p))
    g(0, "ENDTAB")
    g(0, "TABLE"); g(2, "LAYER"); g(70, len(LAYERS))
    for name, colour, ltype in LAYERS:
        g(0, "LAYER"); g(2, name); g(70, 0); g(62, colour); g(6, ltype)
    g(0, "ENDTAB")
    g(0, "ENDSEC")


def line(layer, x1, y1, x2, y2):
    g(0, "LINE"); g(8, layer)
    g(10, num(x1)); g(20, num(y1)); g(30, num(0))
    g(11, num(x2)); g(21, num(y2)); g(31, num(0))


def circle(layer, x, y, r):
    g(0, "CIRCLE"); g(8, layer); g(10, num(x)); g(20, num(y)); g(30, num(0)); g(40, num(r))


def arc(layer, x, y, r, a0, a1):
    g(0, "ARC"); g(8, layer); g(10, num(x)); g(20, num(y)); g(30, num(0)); g(40, num(r))
    g(50, num(a0)); g(51, num(a1))


def point(layer, x, y):
    g(0, "POINT"); g(8, layer); g(10, num(x)); g(20, num(y)); g(30, num(0))


def quad(kind, layer, corners):
    g(0, kind); g(8, layer)
    for i, (x, y) in enumerate(corners):
        g(10 + i, num(x)); g(20 + i, num(y)); g(30 + i, num(0))


def polyline(layer, points, closed=False, width=0.0):
    # Vertices carry no group 70: in a plain polyline such a vertex would be dropped.
    g(0, "POLYLINE"); g(8, layer); g(66, 1)
    g(10, num(0)); g(20, num(0)); g(30, num(0))
    g(70, 1 if closed else 0)
    if width:
        g(40, num(width)); g(41, num(width))
    for x, y in points:
        g(0, "VERTEX"); g(8, layer); g(10, num(x)); g(20, num(y)); g(30, num(0))
    g(0, "SEQEND"); g(8, layer)


def text(layer, x, y, height, value, rotation=0.0):
    g(0, "TEXT"); g(8, layer); g(10, num(x)); g(20, num(y)); g(30, num(0)); g(40, num(height))
    g(1, value)
    if rotation:
        g(50, num(rotation))


def insert(name, x, y, xs=1.0, ys=1.0, rotation=0.0, layer="0"):
    g(0, "INSERT"); g(8, layer); g(2, name); g(10, num(x)); g(20, num(y)); g(30, num(0))
    if xs != 1.0 or ys != 1.0:
        g(41, num(xs)); g(42, num(ys)); g(43, num(1))
    if rotation:
        g(50, num(rotation))


def block(name, body):
    g(0, "BLOCK"); g(8, "0"); g(2, name); g(70, 0)
    g(10, num(0)); g(20, num(0)); g(30, num(0)); g(3, name)
    body()
    g(0, "ENDBLK"); g(8, "0")


def door():
    # Opening along x from the hinge at the origin; the leaf stands open at 90 degrees.
    line("DOORS", 0, 0, 0, 9)
    arc("DOORS", 0, 0, 9, 0, 90)


def window():
    # Ten units of wall opening: frame ends, glass in the middle.
    line("WINDOWS", 0, -0.75, 10, -0.75)
    line("WINDOWS", 0, 0.75, 10, 0.75)
    line("WINDOWS", 0, 0, 10, 0)
    line("WINDOWS", 0, -0.75, 0, 0.75)
    line("WINDOWS", 10, -0.75, 10, 0.75)


def chair():
    # Seat facing the origin of the table: back arc behind it.
    polyline("FURNITURE", [(-2, -2), (2, -2), (2, 2), (-2, 2)], closed=True)
    arc("FURNITURE", 0, 0, 3, 45, 135)


def table():
    circle("FURNITURE", 0, 0, 6)
    circle("FURNITURE", 0, 0, 5.5)
    for angle in (0, 90, 180, 270):
        a = math.radians(angle)
        # Each chair sits 9 units out; its back arc points away from the table.
        insert("CHAIR", 9 * math.cos(a), 9 * math.sin(a), 1, 1, angle - 90)


def blocks():
    g(0, "SECTION"); g(2, "BLOCKS")
    block("DOOR", door)
    block("WINDOW", window)
    block("CHAIR", chair)
    block("TABLE", table)
    g(0, "ENDSEC")


def entities():
    g(0, "SECTION"); g(2, "ENTITIES")
    # Outer walls: a closed wide polyline, counter-clockwise.
    polyline("WALLS", [(20, 20), (140, 20), (140, 100), (20, 100)], closed=True, width=1.5)
    # Inner walls with openings for the doors.
    polyline("WALLS", [(80, 20), (80, 66)], width=1.0)
    polyline("WALLS", [(80, 76), (80, 100)], width=1.0)
    polyline("WALLS", [(20, 60), (52, 60)], width=1.0)
    polyline("WALLS", [(62, 60), (80, 60)], width=1.0)
    # Chimney: a filled solid in the corner.
    quad("SOLID", "WALLS", [(126, 86), (134, 86), (126, 94), (134, 94)])
    # Doors: front door in the south wall, a turned one in the inner wall, a narrow one
    # to the bedroom, drawn at 0.8 of the block.
    insert("DOOR", 40, 20, 1, 1, 0)
    insert("DOOR", 80, 76, 1, 1, 270)
    insert("DOOR", 62, 60, 1, 1, 180)
    insert("DOOR", 120, 100, 0.8, 0.8, 180)
    # Threshold of the front door: a trace.
    quad("TRACE", "DOORS", [(40, 17), (49, 17), (40, 18.5), (49, 18.5)])
    # Windows, stretched along their length.
    insert("WINDOW", 25, 100, 1.5, 1)
    insert("WINDOW", 55, 100, 1.5, 1)
    insert("WINDOW", 95, 20, 2, 1)
    insert("WINDOW", 20, 30, 2, 1, 90)
    insert("WINDOW", 140, 40, 1.2, 1, 90)
    # A bay window bulging out of the east wall: an arc through angle 0.
    arc("WINDOWS", 140, 80, 6, 270, 90)
    arc("WINDOWS", 140, 80, 5, 270, 90)
    # Living room: the table with its chairs, a sofa, a round plant.
    insert("TABLE", 112, 62, 1.2, 1.2)
    polyline("FURNITURE", [(90, 25), (130, 25), (130, 33), (90, 33)], closed=True)
    polyline("FURNITURE", [(92, 27), (128, 27), (128, 31), (92, 31)])
    circle("FURNITURE", 132, 40, 3)
    circle("FURNITURE", 132, 40, 1)
    # Bedroom: a bed with a wide headboard.
    polyline("FURNITURE", [(28, 68), (48, 68), (48, 94), (28, 94)], closed=True)
    polyline("FURNITURE", [(28, 95), (48, 95)], width=2)
    # Bathroom tub with rounded ends, a basin.
    line("FURNITURE", 26, 26, 26, 50)
    line("FURNITURE", 40, 26, 40, 50)
    arc("FURNITURE", 33, 26, 7, 180, 360)
    arc("FURNITURE", 33, 50, 7, 0, 180)
    circle("FURNITURE", 70, 45, 3.5)
    # Water pipe run, dotted; centre lines of the table, dash-dot.
    polyline("PIPES", [(70, 41.5), (70, 24), (30, 24)])
    line("AXES", 112, 44, 112, 80)
    line("AXES", 94, 62, 130, 62)
    # Roof outline, dashed, beyond the walls.
    polyline("ROOF", [(14, 14), (146, 14), (146, 106), (14, 106)], closed=True)
    # Survey points at the corners of the plot.
    for x, y in ((5, 5), (155, 5), (155, 115), (5, 115)):
        point("0", x, y)
    # North arrow: a filled triangle (corners 3 and 4 equal) and its letter.
    quad("SOLID", "TEXT", [(150, 20), (156, 20), (153, 30), (153, 30)])
    text("TEXT", 151.5, 32, 3, "N")
    # Room names, a title and two notes with a degree and a diameter sign.
    text("TEXT", 98, 88, 3, "LIVING")
    text("TEXT", 46, 52, 2.5, "BATH")
    text("TEXT", 55, 82, 3, "BEDROOM")
    text("TEXT", 20, 4, 4, "HOUSE PLAN 1:100")
    text("TEXT", 84, 50, 2, "ROOF 35%%d", 0)
    text("TEXT", 72, 27, 1.8, "PIPE %%c22", 90)
    # A layer that is off: nothing of it shows.
    text("NOTES", 90, 110, 3, "THIS NOTE IS ON A LAYER THAT IS OFF")
    line("NOTES", 0, 0, 160, 120)
    g(0, "ENDSEC")


header()
tables()
blocks()
entities()
g(0, "EOF")
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "house.dxf"), "w",
          newline="\n") as f:
    f.write("\n".join(out) + "\n")
