#!/usr/bin/env python3
"""Writes the small seed corpus of every fuzz target into fuzz/<target>/seeds/.

Every seed is made here, by hand: a few valid inputs that reach the main paths, and a few
damaged ones. Run it again after changing it; the seeds are committed.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    d = os.path.join(HERE, target, "seeds")
    os.makedirs(d, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("latin-1")
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


# ---- DXF drawings -------------------------------------------------------------------------

def dxf(*pairs):
    return "".join("%3d\n%s\n" % (c, v) for c, v in pairs)


HEADER = dxf((0, "SECTION"), (2, "HEADER"), (9, "$ACADVER"), (1, "AC1009"),
             (9, "$LIMMIN"), (10, "0.0"), (20, "0.0"), (9, "$LIMMAX"), (10, "40.0"), (20, "30.0"),
             (9, "$FILLMODE"), (70, "1"), (9, "$GRIDMODE"), (70, "1"), (9, "$GRIDUNIT"),
             (10, "5.0"), (20, "5.0"), (9, "$TDCREATE"), (40, "2451545.25"),
             (9, "$TDUPDATE"), (40, "2451546.5"), (9, "$TDINDWG"), (40, "0.0416667"),
             (0, "ENDSEC"))
TABLES = dxf((0, "SECTION"), (2, "TABLES"), (0, "TABLE"), (2, "LTYPE"), (70, "1"),
             (0, "LTYPE"), (2, "DASHED"), (70, "0"), (0, "ENDTAB"),
             (0, "TABLE"), (2, "LAYER"), (70, "3"),
             (0, "LAYER"), (2, "0"), (70, "0"), (62, "7"), (6, "CONTINUOUS"),
             (0, "LAYER"), (2, "WALLS"), (70, "0"), (62, "1"), (6, "DASHED"),
             (0, "LAYER"), (2, "HIDDEN"), (70, "0"), (62, "-3"), (6, "CONTINUOUS"),
             (0, "ENDTAB"), (0, "ENDSEC"))
BLOCKS = dxf((0, "SECTION"), (2, "BLOCKS"),
             (0, "BLOCK"), (8, "0"), (2, "DOOR"), (70, "0"), (10, "0.0"), (20, "0.0"),
             (0, "LINE"), (8, "0"), (10, "0"), (20, "0"), (11, "1"), (21, "0"),
             (0, "ARC"), (8, "0"), (10, "0"), (20, "0"), (40, "1"), (50, "0"), (51, "90"),
             (0, "ENDBLK"),
             (0, "BLOCK"), (8, "0"), (2, "ROOM"), (70, "0"), (10, "0.0"), (20, "0.0"),
             (0, "INSERT"), (8, "0"), (2, "DOOR"), (10, "2"), (20, "0"), (41, "2"), (42, "2"), (50, "90"),
             (0, "INSERT"), (8, "0"), (2, "ROOM"), (10, "1"), (20, "1"),
             (0, "ENDBLK"), (0, "ENDSEC"))
ENTITIES = dxf((0, "SECTION"), (2, "ENTITIES"),
               (0, "LINE"), (8, "WALLS"), (10, "1"), (20, "1"), (11, "39"), (21, "29"),
               (0, "CIRCLE"), (8, "0"), (10, "20"), (20, "15"), (40, "5"),
               (0, "ARC"), (8, "0"), (10, "20"), (20, "15"), (40, "8"), (50, "300"), (51, "45"),
               (0, "POINT"), (8, "0"), (10, "3"), (20, "3"),
               (0, "TRACE"), (8, "0"), (10, "1"), (20, "20"), (11, "5"), (21, "20"),
               (12, "1"), (22, "22"), (13, "5"), (23, "22"),
               (0, "SOLID"), (8, "WALLS"), (10, "30"), (20, "2"), (11, "36"), (21, "2"),
               (12, "30"), (22, "8"), (13, "36"), (23, "8"),
               (0, "TEXT"), (8, "0"), (10, "2"), (20, "25"), (40, "2"), (1, "Plan %%c 1:50"), (50, "0"),
               (0, "TEXT"), (8, "HIDDEN"), (10, "2"), (20, "5"), (40, "0.5"), (1, "small"), (50, "90"),
               (0, "POLYLINE"), (8, "0"), (66, "1"), (70, "1"),
               (0, "VERTEX"), (8, "0"), (10, "10"), (20, "10"),
               (0, "VERTEX"), (8, "0"), (10, "15"), (20, "10"), (42, "1"),
               (0, "VERTEX"), (8, "0"), (10, "15"), (20, "14"),
               (0, "SEQEND"),
               (0, "INSERT"), (8, "0"), (2, "DOOR"), (10, "25"), (20, "20"),
               (0, "INSERT"), (8, "0"), (2, "ROOM"), (10, "5"), (20, "20"), (50, "30"),
               (0, "ENDSEC"))
FULL = HEADER + TABLES + BLOCKS + ENTITIES + dxf((0, "EOF"))

write("dxf_convert", "full.dxf", FULL)
write("dxf_convert", "entities_only.dxf", ENTITIES + dxf((0, "EOF")) + "\x01")  # last byte: -E
write("dxf_convert", "cut_short.dxf", FULL[: len(FULL) * 2 // 3])
write("dxf_convert", "crlf.dxf", (HEADER + ENTITIES).replace("\n", "\r\n") + "  0\r\nEOF\r\n\x1a")
write("dxf_convert", "empty.dxf", "")
write("dxf_convert", "no_section.dxf", dxf((0, "LINE"), (10, "1"), (0, "EOF")))
write("dxf_convert", "binary.dxf", bytes(range(256)) * 2)
write("dxf_convert", "huge_numbers.dxf",
      dxf((0, "SECTION"), (2, "HEADER"), (9, "$LIMMIN"), (10, "-1e38"), (20, "nan"),
          (9, "$LIMMAX"), (10, "1e39"), (20, "1" * 300), (9, "$GRIDUNIT"), (10, "1e-30"),
          (20, "1e-30"), (9, "$GRIDMODE"), (70, "99999999"), (0, "ENDSEC"))
      + dxf((0, "SECTION"), (2, "ENTITIES"), (0, "CIRCLE"), (10, "0"), (20, "0"), (40, "1e30"),
            (0, "TEXT"), (10, "0"), (20, "0"), (40, "1e20"), (1, "X" * 200), (0, "ENDSEC"), (0, "EOF")))

# Blocks inserting blocks ten times over, down to texts, fills of two colours and long lines.
def nested(levels):
    body = [(0, "TEXT"), (8, "A"), (10, "0"), (20, "50"), (40, "8"), (1, "W" * 30),
            (0, "SOLID"), (8, "A"), (10, "10"), (20, "10"), (11, "90"), (21, "10"), (12, "10"), (22, "90"),
            (13, "90"), (23, "90"),
            (0, "SOLID"), (8, "B"), (10, "10"), (20, "10"), (11, "90"), (21, "10"), (12, "10"), (22, "90"),
            (13, "90"), (23, "90"),
            (0, "LINE"), (8, "0"), (10, "-1000"), (20, "50"), (11, "1000"), (21, "50")]
    out = dxf((0, "SECTION"), (2, "HEADER"), (9, "$FILLMODE"), (70, "1"), (0, "ENDSEC"),
              (0, "SECTION"), (2, "TABLES"), (0, "TABLE"), (2, "LAYER"),
              (0, "LAYER"), (2, "A"), (70, "0"), (62, "1"), (6, "CONTINUOUS"),
              (0, "LAYER"), (2, "B"), (70, "0"), (62, "3"), (6, "CONTINUOUS"), (0, "ENDTAB"), (0, "ENDSEC"),
              (0, "SECTION"), (2, "BLOCKS"))
    out += dxf((0, "BLOCK"), (2, "N0"), (70, "0"), (10, "0"), (20, "0"), *body, (0, "ENDBLK"))
    for lvl in range(1, levels + 1):
        ins = [p for _ in range(10) for p in [(0, "INSERT"), (2, "N%d" % (lvl - 1)), (10, "0"), (20, "0")]]
        out += dxf((0, "BLOCK"), (2, "N%d" % lvl), (70, "0"), (10, "0"), (20, "0"), *ins, (0, "ENDBLK"))
    return out + dxf((0, "ENDSEC"), (0, "SECTION"), (2, "ENTITIES"), (0, "INSERT"), (2, "N%d" % levels),
                     (10, "0"), (20, "0"), (0, "ENDSEC"), (0, "EOF")) + "\x00"  # last byte: no options


write("dxf_convert", "nested_blocks.dxf", nested(2))


# Entities of later releases, in a block and in the entities: a long closed wide LWPOLYLINE,
# an ELLIPSE, SPLINEs from control points with weights and from fit points, an MTEXT.
def later_entities():
    lw = [(0, "LWPOLYLINE"), (5, "2A"), (100, "AcDbEntity"), (8, "WALLS"), (100, "AcDbPolyline"),
          (90, "130"), (70, "1"), (43, "0.5")]
    for i in range(130):
        lw += [(10, "%g" % (20 + 10 * ((i % 13) / 13.0))), (20, "%g" % (15 + 10 * (i // 13) / 10.0))]
    return lw + [
        (0, "ELLIPSE"), (8, "0"), (10, "20"), (20, "15"), (11, "8"), (21, "3"), (40, "0.5"),
        (41, "0"), (42, "4.5"), (230, "-1"),
        (0, "SPLINE"), (8, "0"), (70, "4"), (71, "2"), (72, "6"), (73, "3"),
        (40, "0"), (40, "0"), (40, "0"), (40, "1"), (40, "1"), (40, "1"),
        (41, "1"), (41, "0.7071"), (41, "1"),
        (10, "30"), (20, "5"), (10, "30"), (20, "15"), (10, "20"), (20, "15"),
        (0, "SPLINE"), (8, "0"), (70, "9"), (71, "3"), (74, "4"),
        (11, "1"), (21, "1"), (11, "5"), (21, "9"), (11, "9"), (21, "2"), (11, "12"), (21, "8"),
        (0, "MTEXT"), (8, "0"), (10, "2"), (20, "28"), (40, "1.5"), (71, "5"), (11, "0"), (21, "1"),
        (3, "{\\fArial|b1;Plan}\\P\\H2x;1\\S1^2; \\U+00B0 %%d"), (1, "\\Plast\\~line"),
    ]


write("dxf_convert", "later_releases.dxf",
      dxf((0, "SECTION"), (2, "BLOCKS"), (0, "BLOCK"), (8, "0"), (2, "LATER"), (70, "0"), (10, "0"), (20, "0"),
          *later_entities(), (0, "ENDBLK"), (0, "ENDSEC"),
          (0, "SECTION"), (2, "ENTITIES"), *later_entities(),
          (0, "INSERT"), (8, "0"), (2, "LATER"), (10, "5"), (20, "5"), (41, "0.5"), (42, "0.5"), (50, "45"),
          (0, "ENDSEC"), (0, "EOF")) + "\x00")

# Hatches: solid with an island, a pattern of dashes round a bulged path, an edge path of all
# four edge kinds, a gradient, a text box, one in a block; then hostile ones: no spacing, an
# offset of 1e-30, dashes of 1e-30, numbers beyond every range, thousands of edges.
def poly_path(pts, flags=3):
    out = [(92, str(flags | 2)), (72, "1"), (73, "1"), (93, str(len(pts)))]
    for x, y, b in pts:
        out += [(10, "%g" % x), (20, "%g" % y), (42, "%g" % b)]
    return out + [(97, "0")]


def hatch(paths, pattern=None, extra=()):
    out = [(0, "HATCH"), (5, "3A"), (100, "AcDbEntity"), (8, "WALLS"), *extra, (100, "AcDbHatch"),
           (10, "0"), (20, "0"), (30, "0"), (210, "0"), (220, "0"), (230, "1"),
           (2, "SOLID" if pattern is None else "USER"), (70, "1" if pattern is None else "0"), (71, "0"),
           (91, str(len(paths)))]
    for p in paths:
        out += p
    out += [(75, "0"), (76, "1")]
    if pattern is not None:
        out += [(52, "0"), (41, "1"), (77, "0"), (78, str(len(pattern)))]
        for angle, bx, by, ox, oy, dashes in pattern:
            out += [(53, angle), (43, bx), (44, by), (45, ox), (46, oy), (79, str(len(dashes)))]
            out += [(49, d) for d in dashes]
    return out + [(98, "0")]


SQUARE = poly_path([(1, 1, 0), (30, 1, 0), (30, 25, 0.4), (1, 25, 0)])
ISLAND = poly_path([(10, 10, 0), (20, 10, 0), (20, 18, -1), (10, 18, 0)], 16)
EDGES = [(92, "1"), (93, "4"),
         (72, "1"), (10, "32"), (20, "1"), (11, "39"), (21, "1"),
         (72, "2"), (10, "39"), (20, "5"), (40, "4"), (50, "270"), (51, "90"), (73, "1"),
         (72, "3"), (10, "35.5"), (20, "9"), (11, "3.5"), (21, "0"), (40, "0.5"), (50, "0"), (51, "180"),
         (73, "0"),
         (72, "4"), (94, "2"), (73, "1"), (74, "0"), (95, "6"), (96, "3"),
         (40, "0"), (40, "0"), (40, "0"), (40, "1"), (40, "1"), (40, "1"),
         (10, "32"), (20, "9"), (42, "1"), (10, "30"), (20, "5"), (42, "0.7"), (10, "32"), (20, "1"), (42, "1"),
         (97, "0")]
TEXT_BOX = poly_path([(3, 3, 0), (8, 3, 0), (8, 5, 0), (3, 5, 0)], 8)
BRICK = [("0", "0", "0", "0", "1.5", []), ("90", "0", "0", "1.5", "1.5", ["1.5", "-1.5"])]
GRADIENT = [(450, "1"), (451, "0"), (452, "0"), (453, "2"), (463, "0"), (63, "5"), (421, "255"),
            (463, "1"), (63, "2"), (470, "LINEAR")]
write("dxf_convert", "hatches.dxf",
      dxf((0, "SECTION"), (2, "HEADER"), (9, "$FILLMODE"), (70, "1"), (0, "ENDSEC"),
          (0, "SECTION"), (2, "BLOCKS"), (0, "BLOCK"), (8, "0"), (2, "HATCHED"), (70, "0"), (10, "0"), (20, "0"),
          *hatch([SQUARE], BRICK), (0, "ENDBLK"), (0, "ENDSEC"),
          (0, "SECTION"), (2, "ENTITIES"),
          *hatch([SQUARE, ISLAND], extra=[(62, "1")]),
          *hatch([SQUARE, TEXT_BOX], [("45", "0", "0", "-0.7", "0.7", ["1", "-0.5", "0"])]),
          *hatch([EDGES], BRICK),
          *hatch([SQUARE], [("45", "0", "0", "-0.7", "0.7", [])]) + GRADIENT,
          (0, "INSERT"), (8, "0"), (2, "HATCHED"), (10, "5"), (20, "5"), (41, "0.5"), (42, "-2"), (50, "30"),
          (0, "ENDSEC"), (0, "EOF")) + "\x00")
MANY_EDGES = [(92, "1"), (93, "1000000")]
for i in range(3000):
    MANY_EDGES += [(72, "1"), (10, str(i % 40)), (20, str(i % 7)), (11, str((i + 1) % 40)), (21, str(i % 5))]
write("dxf_convert", "hostile_hatches.dxf",
      dxf((0, "SECTION"), (2, "HEADER"), (9, "$FILLMODE"), (70, "1"), (0, "ENDSEC"),
          (0, "SECTION"), (2, "ENTITIES"),
          *hatch([SQUARE], [("45", "0", "0", "0", "0", [])]),
          *hatch([SQUARE], [("0", "0", "0", "0", "1e-30", [])]),
          *hatch([SQUARE], [("0", "1e30", "-1e30", "0", "1", ["1e-30", "-1e-30"])]),
          *hatch([SQUARE], [("nan", "inf", "0", "1e999", "-1e999", ["0"])]),
          *hatch([poly_path([(0, 0, 1e300), (1e38, 0, 0), (1e999, 5, 0), (0, 1e38, -1e38)])]),
          *hatch([MANY_EDGES], [("30", "0", "0", "0", "0.05", ["0.1", "-0.1"])]),
          *hatch([[(92, "1"), (93, "3"), (72, "4"), (94, "99"), (95, "-4"), (96, "2"), (40, "1"), (40, "0"),
                   (10, "0"), (20, "0"), (10, "9"), (20, "9"), (72, "3"), (40, "0"), (11, "0"), (21, "0"),
                   (72, "2"), (40, "-5"), (50, "1e308"), (51, "-1e308")]]),
          (0, "HATCH"), (8, "CUT"), (91, "1"), (92, "2"), (93, "5"), (10, "1"),
          (0, "ENDSEC"), (0, "EOF")) + "\x00")

# Annotations and the rest: dimensions with and without their block, a leader, a multileader,
# attributes after an insert, a 3DFACE, both meshes, an XLINE and a RAY, an MLINE, frames, a
# table, a tolerance and a shape; then the same kinds with hostile counts and values.
def annotations():
    mesh = [(0, "POLYLINE"), (8, "0"), (66, "1"), (70, "16"), (71, "2"), (72, "2")]
    for x, y in ((0, 0), (1, 0), (0, 1), (1, 1)):
        mesh += [(0, "VERTEX"), (8, "0"), (10, str(x)), (20, str(y)), (70, "64")]
    face = [(0, "POLYLINE"), (8, "0"), (66, "1"), (70, "64"), (71, "3"), (72, "1")]
    for x, y in ((5, 5), (8, 5), (6, 9)):
        face += [(0, "VERTEX"), (8, "0"), (10, str(x)), (20, str(y)), (70, "192")]
    face += [(0, "VERTEX"), (8, "0"), (10, "0"), (20, "0"), (70, "128"), (71, "1"), (72, "-2"), (73, "3")]
    return mesh + [(0, "SEQEND")] + face + [(0, "SEQEND"),
        (0, "DIMENSION"), (8, "0"), (2, "DIMBLK"), (10, "20"), (20, "30"), (11, "15"), (21, "31"), (70, "32"),
        (1, "<> mm"), (13, "10"), (23, "20"), (14, "20"), (24, "20"), (50, "0"),
        (0, "DIMENSION"), (8, "0"), (2, "*D9"), (10, "3"), (20, "3"), (70, "5"), (13, "5"), (23, "0"),
        (14, "0"), (24, "5"), (15, "0"), (25, "0"),
        (0, "DIMENSION"), (8, "0"), (10, "0"), (20, "0"), (70, "4"), (15, "3"), (25, "4"),
        (0, "LEADER"), (8, "0"), (71, "1"), (10, "1"), (20, "1"), (10, "4"), (20, "5"), (10, "9"), (20, "5"),
        (0, "MULTILEADER"), (8, "0"), (300, "CONTEXT_DATA{"), (41, "1"), (290, "1"), (304, "Note\Pline"),
        (12, "10"), (22, "10"), (302, "LEADER{"), (10, "9"), (20, "10"), (11, "1"), (21, "0"), (40, "1"),
        (304, "LEADER_LINE{"), (10, "2"), (20, "2"), (305, "}"), (303, "}"), (301, "}"), (42, "0.5"),
        (0, "INSERT"), (8, "0"), (66, "1"), (2, "DIMBLK"), (10, "1"), (20, "1"),
        (0, "ATTRIB"), (8, "0"), (10, "1"), (20, "2"), (40, "1"), (1, "value"), (2, "TAG"), (70, "0"),
        (72, "1"), (11, "3"), (21, "2"),
        (0, "ATTRIB"), (8, "0"), (10, "1"), (20, "3"), (40, "1"), (1, "hidden"), (2, "H"), (70, "1"),
        (0, "SEQEND"),
        (0, "ATTDEF"), (8, "0"), (10, "5"), (20, "5"), (40, "1"), (1, ""), (2, "TITLE"), (3, "Title"), (70, "0"),
        (0, "3DFACE"), (8, "0"), (10, "0"), (20, "0"), (11, "4"), (21, "0"), (12, "4"), (22, "3"), (13, "0"),
        (23, "3"), (70, "2"),
        (0, "XLINE"), (8, "0"), (10, "0"), (20, "0"), (11, "0.6"), (21, "0.8"),
        (0, "RAY"), (8, "0"), (10, "5"), (20, "5"), (11, "1"), (21, "0"),
        (0, "MLINE"), (8, "0"), (71, "2"), (73, "2"), (11, "0"), (21, "0"), (13, "0"), (23, "1"), (74, "1"),
        (41, "0.5"), (74, "1"), (41, "-0.5"), (11, "9"), (21, "0"), (13, "0"), (23, "1"), (74, "1"), (41, "0.5"),
        (74, "1"), (41, "-0.5"),
        (0, "WIPEOUT"), (8, "0"), (10, "1"), (20, "1"), (11, "2"), (21, "0"), (12, "0"), (22, "2"), (13, "1"),
        (23, "1"), (14, "-0.5"), (24, "-0.5"), (14, "0.5"), (24, "0.5"),
        (0, "IMAGE"), (8, "0"), (10, "0"), (20, "0"), (11, "0.1"), (21, "0"), (12, "0"), (22, "0.1"), (13, "64"),
        (23, "48"),
        (0, "ACAD_TABLE"), (8, "0"), (100, "AcDbBlockReference"), (2, "DIMBLK"), (10, "30"), (20, "30"),
        (100, "AcDbTable"), (11, "1"), (21, "0"),
        (0, "TOLERANCE"), (8, "0"), (1, "{\\Fgdt;j}%%v0.1%%vA"), (10, "2"), (20, "20"), (11, "1"), (21, "0"),
        (0, "SHAPE"), (8, "0"), (10, "1"), (20, "1"), (40, "1"), (2, "BOX"),
    ]


def hostile_annotations():
    out = [(0, "POLYLINE"), (8, "0"), (66, "1"), (70, "16"), (71, "2147483647"), (72, "2147483647"),
           (0, "VERTEX"), (10, "0"), (20, "0"), (70, "64"), (0, "SEQEND"),
           (0, "POLYLINE"), (8, "0"), (66, "1"), (70, "64"),
           (0, "VERTEX"), (10, "0"), (20, "0"), (70, "128"), (71, "-2147483648"), (72, "99999999"), (73, "0"),
           (0, "SEQEND"),
           (0, "DIMENSION"), (8, "0"), (70, "2"), (10, "nan"), (20, "1e308"), (13, "1e308"), (14, "-1e308"),
           (42, "inf"), (1, "<><><>"),
           (0, "DIMENSION"), (8, "0"), (70, "7"),
           (0, "XLINE"), (8, "0"), (10, "1e38"), (20, "-1e38"), (11, "1e-30"), (21, "0"),
           (0, "RAY"), (8, "0"), (10, "0"), (20, "0"), (11, "0"), (21, "0"),
           (0, "MULTILEADER"), (8, "0"), (304, "LEADER_LINE{"), (305, "}"), (303, "}"), (301, "}"),
           (0, "LEADER"), (8, "0"), (71, "1"), (10, "1e38"), (20, "1e38"), (10, "-1e38"), (20, "-1e38")]
    out += [(0, "LEADER"), (8, "0")] + [(10, str(i % 7)) for i in range(3000)]
    return out


write("dxf_convert", "annotations.dxf",
      dxf((0, "SECTION"), (2, "HEADER"), (9, "$DIMASZ"), (40, "0.5"), (9, "$DIMSCALE"), (40, "2"),
          (9, "$DIMDEC"), (70, "1"), (0, "ENDSEC"),
          (0, "SECTION"), (2, "BLOCKS"), (0, "BLOCK"), (8, "0"), (2, "DIMBLK"), (70, "0"), (10, "0"), (20, "0"),
          (0, "LINE"), (8, "0"), (10, "10"), (20, "30"), (11, "20"), (21, "30"), (0, "ENDBLK"), (0, "ENDSEC"),
          (0, "SECTION"), (2, "ENTITIES"), *annotations(), (0, "ENDSEC"), (0, "EOF")) + "\x00")
write("dxf_convert", "hostile_annotations.dxf",
      dxf((0, "SECTION"), (2, "ENTITIES"), *hostile_annotations(), (0, "ENDSEC"), (0, "EOF")) + "\x00")

# ---- Record files -------------------------------------------------------------------------

def layer(name):
    b = name.encode()
    return b + b"\0" * (32 - len(b))


def rec_line(x1, y1, x2, y2, lay="0"):
    return b"\x01" + struct.pack("<6f", x1, y1, 0, x2, y2, 0) + layer(lay)


def rec_circle(x, y, r, lay="0"):
    return b"\x04" + struct.pack("<4f", x, y, 0, r) + layer(lay)


def rec_arc(x, y, r, a, b, lay="0"):
    return b"\x05" + struct.pack("<6f", x, y, 0, a, b, r) + layer(lay)


def rec_point(x, y, lay="0"):
    return b"\x08" + struct.pack("<3f", x, y, 0) + layer(lay)


def rec_corners(kind, pts, lay="0"):
    return bytes([kind]) + b"".join(struct.pack("<3f", x, y, 0) for x, y in pts) + layer(lay)


def rec_insert(name, x, y, xs=1.0, ys=1.0, rot=0.0):
    return (b"\x09" + layer(name) + struct.pack("<7f", x, y, 0, xs, ys, 1, rot)
            + struct.pack("<2h2f", 1, 1, 0, 0))


def rec_text(text, x, y, h, rot=0.0, lay="0"):
    t = text.encode("latin-1")
    return (b"\x03" + t + b"\0" * (80 - len(t)) + b"STANDARD" + b"\0" * 72
            + struct.pack("<5f", x, y, 0, h, rot) + layer(lay) + struct.pack("<h", 0))


def rec_polyline(pts, flags, lay="0", count=None):
    body = b"".join(struct.pack("<4fh", 0, 9999, 9999, 0, 0) for _ in range(100))
    n = len(pts) if count is None else count
    out = b"\x02" + body + layer(lay) + struct.pack("<3h", n, 0, flags)
    for w, x, y in pts:
        out += struct.pack("<4fh", w, x, y, 0, 0)
    return out


def pass_input(rdx, block, options, window):
    return struct.pack("<HB4f", len(rdx), options, *window) + rdx + block


DRAWING = (rec_line(0, 0, 100, 100) + rec_line(0, 100, 100, 0, "A") + rec_circle(50, 50, 30)
           + rec_arc(50, 50, 40, 350, 10) + rec_point(10, 90, "OFF")
           + rec_corners(6, [(10, 10), (30, 10), (10, 15), (30, 15)])
           + rec_corners(7, [(60, 60), (90, 60), (60, 90), (90, 90)], "A")
           + rec_text("Hello 'S", 5, 5, 6) + rec_text("up", 90, 10, 3, 90)
           + rec_polyline([(0, 20, 80), (1, 40, 95), (0, 60, 80)], 1)
           + rec_insert("B", 70, 20, 2, 2, 45) + b"\x0a")
BLOCK = rec_line(0, 0, 5, 0) + rec_circle(0, 0, 2) + rec_insert("B", 1, 1) + b"\x0c"
W = (0.0, 0.0, 100.0, 100.0)
write("record_pass", "drawing", pass_input(DRAWING, BLOCK, 0, W))
write("record_pass", "interactive_grid", pass_input(DRAWING, BLOCK, 4 | 8, W))
write("record_pass", "entities_fast_grey", pass_input(DRAWING, BLOCK, 1 | 2 | 16, W))
write("record_pass", "cut_short", pass_input(DRAWING[:700], BLOCK[:30], 0, W))
write("record_pass", "nan_window", pass_input(DRAWING, BLOCK, 4, (float("nan"), 0, float("inf"), -1e38)))
write("record_pass", "flat_window", pass_input(DRAWING, BLOCK, 0, (5, 5, 5, 5)))
# Lines without ends: across the view, one from a point far off, a ray, and one with no direction.
def rec_xline(x, y, dx, dy, ray=0, lay="0"):
    return b"\x28" + struct.pack("<6f", x, y, 0, dx, dy, 0) + layer(lay) + struct.pack("<h", ray)


write("record_pass", "xlines", pass_input(
    rec_xline(50, 50, 1, 1) + rec_xline(1e30, -1e30, 1e-30, 1) + rec_xline(10, 90, 1, 0, 1)
    + rec_xline(0, 0, 0, 0) + rec_xline(float("nan"), 0, 1, 0) + b"\x0a",
    rec_xline(0, 0, 0, 1) + b"\x0c", 0, W))
write("record_pass", "polyline_101", pass_input(
    rec_polyline([(0, i, (i * 7) % 50) for i in range(101)], 1) + rec_polyline([], 0, count=-5)
    + rec_polyline([(0, 1, 1)], 0, count=3000) + b"\x0a", b"", 2, W))
write("record_pass", "stray_bytes", pass_input(b"\x00\xff\x0b\x0c\x0d" + rec_point(1, 1) + b"\x63",
                                               b"\x0a\x0a" + rec_point(2, 2), 0, W))

def rec_fill(rings, pieces, flags, lay="0", colour=-1, counts=None):
    points = [v for ring in rings for v in ring]
    n = counts or (len(rings), len(points) // 2, len(pieces) // 4)
    out = b"\x21" + layer(lay) + struct.pack("<hh3i", colour, flags, *n)
    out += b"".join(struct.pack("<i", len(r) // 2) for r in rings)
    return out + struct.pack("<%df" % len(points), *points) + struct.pack("<%df" % len(pieces), *pieces)


FILLS = (rec_fill([[10, 10, 90, 10, 90, 90, 10, 90], [30, 30, 70, 30, 70, 70, 30, 70]], [], 1, "A", 12)
         + rec_fill([[10, 10, 50, 95, 90, 10]], [10, 20, 90, 20, 30, 40, 70, 40], 0)
         + rec_fill([[0, 0, 1e38, 0, float("inf"), 50, float("nan"), 9]], [0, 0, -1e38, 1e38], 2, "OFF")
         + rec_fill([[1, 1, 9, 1, 5, 9]], [], 1, counts=(5, 3, 0))
         + rec_fill([[1, 1, 9, 1, 5, 9]], [], 1, counts=(-1, 3, 0)) + b"\x0a")
write("record_pass", "fills", pass_input(FILLS, rec_fill([[0, 0, 4, 0, 2, 3]], [0, 1, 4, 1], 1) + b"\x0c", 0, W))
write("record_pass", "fill_counts_beyond_the_file", pass_input(
    rec_line(0, 0, 9, 9) + rec_fill([], [], 1, counts=(10000, 100000, 20000)) + rec_point(1, 1), b"", 0, W))

# ---- Fonts --------------------------------------------------------------------------------

write("font_load", "small.fon", "5 3\nA 2 5 7 5 5\nB 6 5 6 5 6\n' 2 2 0 0 0\n+ 0 2 7 2 0\n")
write("font_load", "wide.fon", "3 32\nX FFFFFFFF 0x80000001 0X1\nY 1 2\n")
write("font_load", "tall.fon", "60 1\nI " + " ".join("1" for _ in range(60)) + "\n")
write("font_load", "high_bytes.fon", b"2 8\n\xe9 FF 81\n\x80 0 FF\n")
write("font_load", "bad_row.fon", "5 3\nA 2 5 z 5 5\n")
write("font_load", "bad_header.fon", "61 3\nA 1\n")
write("font_load", "no_width.fon", "5")
write("font_load", "empty.fon", "")
write("font_load", "overflow.fon", "5 3\nA 123456789 1 1 1 1\n")

# ---- Picture archives ---------------------------------------------------------------------

def image(w, h, seed=1):
    bpr = (w + 7) // 8
    data = bytes(((i * 37 + seed) & 0xFF) for i in range(4 * bpr * h))
    return struct.pack("<HH", w, h) + data


def entry(name, data):
    n = name.encode()
    return n + b"\0" * (14 - len(n)) + struct.pack("<H", len(data)) + data


ARCHIVE = entry("zelk", image(40, 12)) + entry("zoomw", image(9, 9, 5)) + entry("A", image(1, 1))
write("resource_archive", "archive.res", ARCHIVE)
write("resource_archive", "long_name.res", entry("abcdefghijklm", image(700, 3)) + entry("center", image(16, 16)))
write("resource_archive", "wrong_size.res", entry("zelk", image(40, 12)[:-1]) + entry("zoomw", b"\x05\x00"))
write("resource_archive", "cut_short.res", ARCHIVE[:-7])
write("resource_archive", "no_terminator.res", b"abcdefghijklmnop" + image(2, 2))
write("resource_archive", "empty.res", b"")

# ---- Input scripts ------------------------------------------------------------------------

write("input_script", "demo.txt", "# a small run\nwait 5\nshot a.png\nclick left 300 200\nkey F5 q\n"
      "move 10 10\npress right\nrelease right\ntype Hello world\nwait\nshot b.png nopointer\nquit\n")
write("input_script", "crlf.txt", "key enter\r\nclick right\r\n\r\n  # note\r\nwait 1000000\r\n")
write("input_script", "bad_key.txt", "key f13\n")
write("input_script", "bad_number.txt", "move 1 99999999999999999999\n")
write("input_script", "binary.txt", bytes(range(256)))
write("input_script", "empty.txt", "")

# ---- Viewer sessions ----------------------------------------------------------------------
# Byte 0 the drawing (see fuzz/viewer_session: 0 ordinary limits, 1 no width, 2 no height,
# 3 neither, 4 the float range's ends, 5 beyond it, 6 no numbers, 7 corners swapped, 8 too
# small for a float's steps, 9 and 10 tiny, 11 no width far out, 12 entities only, 0xF0 and
# above DXF text from the input), byte 1 the options, then the operations.

def op(kind, arg=0, *params):
    return bytes([kind | (arg << 4)]) + bytes(params)


def u16(v):
    return struct.pack("<H", v)


NAMED = ["f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11", "f12", "up", "down", "left", "right",
         "home", "end", "pgup", "pgdn", "insert", "delete", "enter", "esc", "tab", "backspace", "space"]
COMMANDS = ["+", "-", "o", "w", "c", "i", "d", "f", "g", "b", "R", "r", "f5", "f9", "f10", "e"]


def key(name):
    return op(2, COMMANDS.index(name)) if name in COMMANDS else op(1, 0, NAMED.index(name))


def place(n):  # a left click on one of the harness's places
    return op(4, 0, n)


def coord(v, span):  # near the screen exactly, far off it in steps of 48
    return u16(v + 40) if -40 <= v < span + 40 else u16(0xF000 + (v + 98000) // 48)


def at(x, y, button=0):  # a click at a screen position
    return bytes([8 | (button << 4)]) + coord(x, 640) + coord(y, 480)


def repeat(times):  # the last event again, 4 * (arg + 1) times
    return op(11, times // 4 - 1)


WAIT = op(9, 0)
SHOT = op(10, 0)
ZOOM_IN_200 = key("+") + repeat(64) + repeat(64) + repeat(64) + key("+") + repeat(4) + repeat(4)
CENTRE_AT_EDGES = b"".join(key("c") + at(x, y) for x, y in [(1, 1), (574, 430), (0, 0), (639, 479), (-500, 9000)])
TINY_WINDOW = key("w") + at(300, 200) + at(301, 200) + key("w") + at(300, 200) + at(300, 201) + key("w") + at(10, 10) + at(10, 10)
DISTANCE = key("d") + at(20, 20) + op(3, 0) + coord(300, 640) + coord(260, 480) + at(500, 400) + key("d") + place(15) + place(12)
CAPTURES = (key("f9") + at(1, 1) + key("f9") + at(500, 400, 1) + key("f10") + at(2, 2) + at(574, 430)
            + key("f10") + at(100, 100) + at(100, 100, 1) + key("f9") + place(13))
POPUPS = (key("i") + WAIT + key("up") + key("f5") + place(20) + place(23) + place(21) + place(22) + place(24)
          + key("f5") + op(1, 0, 4) + place(3) + place(25) + place(5) + at(300, 200) + place(24))
PANEL = b"".join(place(n) + WAIT for n in range(9)) + op(5, 1) + op(6, 1) + op(7, 1) + op(5) + op(3, 0) + u16(0xFFFF) + u16(0xF000) + op(6)
ZOOM_OUT = key("-") + repeat(64) + repeat(64) + key("o") + key("-") + repeat(16) + SHOT
KEYS = b"".join(op(1, 0, n) for n in range(len(NAMED))) + b"".join(op(0, 0, n) for n in range(0, 94, 7)) + key("R") + repeat(32) + key("up") + repeat(32)

write("viewer_session", "plain_tour", bytes([0, 0]) + PANEL + POPUPS + DISTANCE + SHOT)
write("viewer_session", "zoom_in_200", bytes([0, 0]) + ZOOM_IN_200 + key("c") + at(574, 1) + SHOT)
write("viewer_session", "no_width", bytes([1, 0]) + TINY_WINDOW + ZOOM_IN_200 + CENTRE_AT_EDGES)
write("viewer_session", "no_height", bytes([2, 0]) + TINY_WINDOW + ZOOM_OUT + DISTANCE)
write("viewer_session", "flat_point", bytes([3, 0]) + ZOOM_IN_200 + TINY_WINDOW + ZOOM_OUT + CAPTURES)
write("viewer_session", "float_max", bytes([4, 0]) + ZOOM_OUT + ZOOM_IN_200 + CENTRE_AT_EDGES + DISTANCE)
write("viewer_session", "beyond_float", bytes([5, 0]) + ZOOM_OUT + TINY_WINDOW + CENTRE_AT_EDGES)
write("viewer_session", "no_numbers", bytes([6, 0]) + PANEL + ZOOM_IN_200 + DISTANCE)
write("viewer_session", "swapped", bytes([7, 2]) + TINY_WINDOW + CENTRE_AT_EDGES + CAPTURES)
write("viewer_session", "float_steps", bytes([8, 0]) + ZOOM_IN_200 + TINY_WINDOW + DISTANCE)
write("viewer_session", "tiny", bytes([9, 0]) + ZOOM_OUT + ZOOM_IN_200 + CENTRE_AT_EDGES)
write("viewer_session", "denormal", bytes([10, 1]) + TINY_WINDOW + ZOOM_OUT + POPUPS)
write("viewer_session", "far_out", bytes([11, 0]) + CENTRE_AT_EDGES + TINY_WINDOW + ZOOM_OUT)
write("viewer_session", "entities_limits", bytes([12, 4 << 2 | 5 << 5]) + ZOOM_OUT + CENTRE_AT_EDGES + KEYS)
write("viewer_session", "zero_limits", bytes([12, 1 << 2 | 1 << 5]) + TINY_WINDOW + CAPTURES + KEYS)
OWN = dxf((0, "SECTION"), (2, "ENTITIES"), (0, "LINE"), (10, "0"), (20, "0"), (11, "1e30"), (21, "-1e30"),
          (0, "CIRCLE"), (10, "0"), (20, "0"), (40, "1e38"), (0, "ENDSEC"), (0, "EOF")).encode()
write("viewer_session", "own_drawing", bytes([0xF0, 0]) + u16(len(OWN)) + OWN + ZOOM_IN_200 + ZOOM_OUT + POPUPS)
write("viewer_session", "not_a_drawing", bytes([0xF5, 0]) + u16(3) + b"abc" + key("+"))
write("viewer_session", "extents", bytes([4, 0]) + key("e") + ZOOM_OUT + key("e") + TINY_WINDOW + key("e"))
write("viewer_session", "script_only", bytes([0, 0xFF]) + bytes(range(256)))


def own_drawing(text):
    b = text.encode("latin-1")
    return bytes([0xF0, 0]) + u16(len(b)) + b


def layer_table(names, colours, line_type):
    pairs = [(0, "SECTION"), (2, "TABLES"), (0, "TABLE"), (2, "LAYER")]
    for n, c in zip(names, colours):
        pairs += [(0, "LAYER"), (2, n), (70, "0"), (62, str(c)), (6, line_type)]
    return pairs + [(0, "ENDTAB"), (0, "ENDSEC")]


LINE_ON_FIRST = [(0, "SECTION"), (2, "ENTITIES"), (0, "LINE"), (8, "X" * 40 + "0"), (10, "0"), (20, "0"),
                 (11, "5"), (21, "5"), (0, "ENDSEC"), (0, "EOF")]
PAGES = b"".join(place(23) for _ in range(4)) + place(22) + place(20) + place(21)
# Names longer than the field, colours and a line type out of every table, three pages.
write("viewer_session", "layer_pages", own_drawing(dxf(
    *layer_table(["X" * 40 + str(i) for i in range(25)], [0, 256, -256, 32767, -32768, 16, -16] * 4, "NONE"),
    *LINE_ON_FIRST)) + key("f5") + PAGES + place(24) + key("f5") + place(22) + place(24))
# Dates no calendar has, and a version string far too long, in the information window.
write("viewer_session", "odd_dates", own_drawing(dxf(
    (0, "SECTION"), (2, "HEADER"), (9, "$TDCREATE"), (40, "-1"), (9, "$TDUPDATE"), (40, "1e300"),
    (9, "$TDINDWG"), (40, "99999999999"), (9, "$ACADVER"), (1, "AC" + "9" * 200), (0, "ENDSEC"),
    *LINE_ON_FIRST)) + key("i") + place(25) + key("i") + op(0, 0, 3))
