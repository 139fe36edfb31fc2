// Small drawings of inserts placed as the drawing puts them, and of entities in planes of their
// own, each beside the same geometry written flat: a base point, a nested insert in a rotated
// parent, mirrors, unequal scales, a 3 x 2 array, long block names, extrusions. Shared by the
// geometry tests and the parallel pass's.
#pragma once
#include <sstream>
#include <string>
#include <vector>

namespace zelk::test {

// Group codes and values separated by blanks (no value holds one), one per line in the file.
inline std::string dxf_groups(const std::string& pairs) {
    std::istringstream in(pairs);
    std::string word, out;
    while (in >> word) out += word + "\n";
    return out;
}

inline std::string drawing_of(const std::string& blocks, const std::string& entities) {
    std::string s;
    if (!blocks.empty()) s += dxf_groups("0 SECTION 2 BLOCKS " + blocks + " 0 ENDSEC");
    return s + dxf_groups("0 SECTION 2 ENTITIES " + entities + " 0 ENDSEC 0 EOF");
}

struct PlacedCase {
    const char* rule;
    std::string with_blocks, flat;
};

inline std::vector<PlacedCase> placed_cases() {
    return {
        {"the base point is taken off before the move",
         drawing_of("0 BLOCK 8 0 2 B 70 0 10 5 20 5 30 0 "
                    "0 LINE 8 0 10 5 20 5 11 9 21 5 0 CIRCLE 8 0 10 7 20 7 40 2 0 ENDBLK",
                    "0 INSERT 8 0 2 B 10 50 20 50"),
         drawing_of("", "0 LINE 8 0 10 50 20 50 11 54 21 50 0 CIRCLE 8 0 10 52 20 52 40 2")},
        // INNER at (10, 0) turned 30 degrees inside OUTER, which is doubled and turned 90.
        {"a nested insert in a rotated parent composes with it",
         drawing_of("0 BLOCK 8 0 2 INNER 70 0 10 0 20 0 "
                    "0 LINE 8 0 10 0 20 0 11 4 21 0 0 ARC 8 0 10 0 20 0 40 2 50 0 51 90 "
                    "0 TEXT 8 0 10 1 20 1 40 1 1 N 0 ENDBLK "
                    "0 BLOCK 8 0 2 OUTER 70 0 10 0 20 0 0 INSERT 8 0 2 INNER 10 10 20 0 50 30 0 ENDBLK",
                    "0 INSERT 8 0 2 OUTER 10 50 20 40 41 2 42 2 50 90"),
         drawing_of("", "0 LINE 8 0 10 50 20 60 11 46 21 66.9282032 "
                        "0 ARC 8 0 10 50 20 60 40 4 50 120 51 210 "
                        "0 TEXT 8 0 10 47.2679492 20 60.7320508 40 2 50 120 1 N")},
        // Mirrored in x about the insertion point: the arc runs from 90 to 180 degrees, and the
        // text stays readable over the place of its mirror image, 2 characters of height 2.
        {"a negative scale mirrors",
         drawing_of("0 BLOCK 8 0 2 M 70 0 10 0 20 0 "
                    "0 ARC 8 0 10 10 20 0 40 10 50 0 51 90 0 LINE 8 0 10 0 20 0 11 5 21 5 "
                    "0 TEXT 8 0 10 20 20 5 40 2 1 AB 0 ENDBLK",
                    "0 INSERT 8 0 2 M 10 50 20 50 41 -1"),
         drawing_of("", "0 ARC 8 0 10 40 20 50 40 10 50 90 51 180 0 LINE 8 0 10 50 20 50 11 45 21 55 "
                        "0 TEXT 8 0 10 26 20 55 40 2 1 AB")},
        {"unequal scales make ellipses, texts keep their height by the y scale",
         drawing_of("0 BLOCK 8 0 2 U 70 0 10 0 20 0 "
                    "0 CIRCLE 8 0 10 0 20 0 40 1 0 ARC 8 0 10 0 20 0 40 2 50 0 51 90 "
                    "0 TEXT 8 0 10 0 20 0 40 1 1 T 0 ENDBLK",
                    "0 INSERT 8 0 2 U 10 50 20 50 41 10 42 5"),
         drawing_of("", "0 ELLIPSE 8 0 10 50 20 50 11 10 21 0 40 0.5 41 0 42 6.283185307179586 "
                        "0 ELLIPSE 8 0 10 50 20 50 11 20 21 0 40 0.5 41 0 42 1.5707963267948966 "
                        "0 TEXT 8 0 10 50 20 50 40 5 1 T")},
        // Scales of -2 and -2 are a half turn at twice the size: the text too, upright in its
        // own turn, of height 2.
        {"equal negative scales are a half turn",
         drawing_of("0 BLOCK 8 0 2 H 70 0 10 0 20 0 0 LINE 8 0 10 0 20 0 11 3 21 1 "
                    "0 TEXT 8 0 10 1 20 2 40 1 1 H 0 ENDBLK",
                    "0 INSERT 8 0 2 H 10 50 20 50 41 -2 42 -2"),
         drawing_of("", "0 LINE 8 0 10 50 20 50 11 44 21 48 0 TEXT 8 0 10 48 20 46 40 2 50 180 1 H")},
        // A quarter turn inside a parent three times as wide as high: no longer scales and a
        // rotation of its own, the circle an ellipse 6 units across and 2 high.
        {"a rotated nested insert under unequal parent scales",
         drawing_of("0 BLOCK 8 0 2 C 70 0 10 0 20 0 0 LINE 8 0 10 0 20 0 11 1 21 0 "
                    "0 CIRCLE 8 0 10 0 20 0 40 1 0 ENDBLK "
                    "0 BLOCK 8 0 2 P 70 0 10 0 20 0 0 INSERT 8 0 2 C 10 0 20 0 50 90 0 ENDBLK",
                    "0 INSERT 8 0 2 P 10 50 20 50 41 3 42 1"),
         drawing_of("", "0 LINE 8 0 10 50 20 50 11 50 21 51 "
                        "0 ELLIPSE 8 0 10 50 20 50 11 3 21 0 40 0.3333333333333333 41 0 42 6.283185307179586")},
        // Three columns 10 apart and two rows 8 apart, turned a quarter with the insert.
        {"an array of 3 columns and 2 rows draws every copy",
         drawing_of("0 BLOCK 8 0 2 A 70 0 10 0 20 0 0 POINT 8 0 10 0 20 0 0 LINE 8 0 10 0 20 0 11 2 21 0 0 ENDBLK",
                    "0 INSERT 8 0 2 A 10 50 20 20 50 90 70 3 71 2 44 10 45 8"),
         drawing_of("", "0 POINT 8 0 10 50 20 20 0 POINT 8 0 10 50 20 30 0 POINT 8 0 10 50 20 40 "
                        "0 POINT 8 0 10 42 20 20 0 POINT 8 0 10 42 20 30 0 POINT 8 0 10 42 20 40 "
                        "0 LINE 8 0 10 50 20 20 11 50 21 22 0 LINE 8 0 10 50 20 30 11 50 21 32 "
                        "0 LINE 8 0 10 50 20 40 11 50 21 42 0 LINE 8 0 10 42 20 20 11 42 21 22 "
                        "0 LINE 8 0 10 42 20 30 11 42 21 32 0 LINE 8 0 10 42 20 40 11 42 21 42")},
        // Every entity with a plane of its own, upside down (extrusion (0, 0, -1)): the plan
        // sees it mirrored in x. Arcs and bulges then run the other way; the text is readable
        // over the place of its mirror image.
        {"extrusion (0, 0, -1) mirrors x",
         drawing_of("0 BLOCK 8 0 2 E 70 0 10 0 20 0 0 LINE 8 0 10 0 20 0 11 5 21 0 "
                    "0 ARC 8 0 10 0 20 0 40 3 50 0 51 60 0 ENDBLK",
                    "0 CIRCLE 8 0 10 -20 20 50 30 0 40 5 210 0 220 0 230 -1 "
                    "0 ARC 8 0 10 -30 20 20 30 0 40 10 50 0 51 90 210 0 220 0 230 -1 "
                    "0 SOLID 8 0 10 -10 20 10 11 -20 21 10 12 -10 22 20 13 -20 23 20 210 0 220 0 230 -1 "
                    "0 TRACE 8 0 10 -10 20 60 11 -12 21 60 12 -10 22 70 13 -12 23 70 210 0 220 0 230 -1 "
                    "0 TEXT 8 0 10 -60 20 80 40 2 1 AB 210 0 220 0 230 -1 "
                    "0 LWPOLYLINE 8 0 90 2 70 0 10 -40 20 60 42 1 10 -50 20 60 210 0 220 0 230 -1 "
                    "0 POLYLINE 8 0 66 1 70 0 210 0 220 0 230 -1 0 VERTEX 8 0 10 -70 20 30 42 0.5 "
                    "0 VERTEX 8 0 10 -80 20 30 0 SEQEND 8 0 "
                    "0 INSERT 8 0 2 E 10 -50 20 40 50 30 210 0 220 0 230 -1"),
         drawing_of("0 BLOCK 8 0 2 E 70 0 10 0 20 0 0 LINE 8 0 10 0 20 0 11 5 21 0 "
                    "0 ARC 8 0 10 0 20 0 40 3 50 0 51 60 0 ENDBLK",
                    "0 CIRCLE 8 0 10 20 20 50 40 5 0 ARC 8 0 10 30 20 20 40 10 50 90 51 180 "
                    "0 SOLID 8 0 10 10 20 10 11 20 21 10 12 10 22 20 13 20 23 20 "
                    "0 TRACE 8 0 10 10 20 60 11 12 21 60 12 10 22 70 13 12 23 70 "
                    "0 TEXT 8 0 10 56 20 80 40 2 1 AB "
                    "0 LWPOLYLINE 8 0 90 2 70 0 10 40 20 60 42 -1 10 50 20 60 "
                    "0 POLYLINE 8 0 66 1 70 0 0 VERTEX 8 0 10 70 20 30 42 -0.5 0 VERTEX 8 0 10 80 20 30 0 SEQEND 8 0 "
                    "0 INSERT 8 0 2 E 10 50 20 40 41 -1 50 -30")},
        // The two names share their first 32 characters, all a record's name field holds.
        {"blocks whose long names share their first 32 characters stay two blocks",
         drawing_of("0 BLOCK 8 0 2 STOREFRONT_WINDOW_WITH_TRANSOM_2_23 70 0 10 0 20 0 "
                    "0 LINE 8 0 10 0 20 0 11 5 21 0 0 ENDBLK "
                    "0 BLOCK 8 0 2 STOREFRONT_WINDOW_WITH_TRANSOM_2_23_2 70 0 10 0 20 0 "
                    "0 CIRCLE 8 0 10 0 20 0 40 3 0 ENDBLK",
                    "0 INSERT 8 0 2 STOREFRONT_WINDOW_WITH_TRANSOM_2_23 10 10 20 10 "
                    "0 INSERT 8 0 2 STOREFRONT_WINDOW_WITH_TRANSOM_2_23_2 10 40 20 40"),
         drawing_of("", "0 LINE 8 0 10 10 20 10 11 15 21 10 0 CIRCLE 8 0 10 40 20 40 40 3")},
        // Tilted about the x axis, (0, -0.6, 0.8): the plane's y axis is seen shortened to 0.8
        // and its height moves it by -0.6 in y, so a circle of radius 10 at (50, 62.5) is an
        // ellipse about (50, 50), 10 wide and 8 high.
        {"a tilted extrusion shows a circle as an ellipse",
         drawing_of("", "0 CIRCLE 8 0 10 50 20 62.5 30 0 40 10 210 0 220 -0.6 230 0.8"),
         drawing_of("", "0 ELLIPSE 8 0 10 50 20 50 11 10 21 0 40 0.8 41 0 42 6.283185307179586")},
    };
}

}  // namespace zelk::test
