// Hand-written drawings as current writers (AC1015 and later) put them out, and one of release
// 11 written with handles: every table entry and entity starts with its handle (5), entries and
// entities of later releases name their owner (330) and subclasses (100) before and between
// the groups releases 10 and 11 write in a fixed order.
#pragma once
#include <string>

#include "support/dxf_fixtures.h"

namespace zelk::test {

// The layers of the fixtures and the palette index each is drawn in.
struct FixtureLayer {
    const char* name;
    int dxf_colour;
    const char* linetype;
    int palette;  // 0 for a layer that is off
};
inline constexpr FixtureLayer kModernLayers[] = {
    {"0", 7, "CONTINUOUS", 15},   {"WALLS", 1, "CONTINUOUS", 12}, {"HIDDEN", 5, "DASHED", 9},
    {"DOORS", 3, "CONTINUOUS", 10}, {"OFF", -6, "CONTINUOUS", 0},
};

// HEADER and TABLES of an AC1015 file: table headers with handles before their entry count,
// an LTYPE description with blanks and an empty one, layer entries with a plot style handle,
// a line weight and extended data whose value has blanks or is empty.
inline std::string ac1015_tables() {
    std::string s = dxf_lines({"0", "SECTION", "2", "HEADER", "9", "$ACADVER", "1", "AC1015", "9", "$HANDSEED", "5",
                               "FFFF", "0", "ENDSEC", "0", "SECTION", "2", "TABLES",
                               "0", "TABLE", "2", "LTYPE", "5", "5", "330", "0", "100", "AcDbSymbolTable", "70", "2",
                               "0", "LTYPE", "5", "14", "330", "5", "100", "AcDbSymbolTableRecord", "100",
                               "AcDbLinetypeTableRecord", "2", "CONTINUOUS", "70", "0", "3", "Solid line", "72", "65",
                               "73", "0", "40", "0.0",
                               "0", "LTYPE", "5", "15", "330", "5", "100", "AcDbSymbolTableRecord", "100",
                               "AcDbLinetypeTableRecord", "2", "DASHED", "70", "0", "3", "", "72", "65", "73", "2",
                               "40", "0.75", "49", "0.5", "74", "0", "49", "-0.25", "74", "0",
                               "0", "ENDTAB",
                               "0", "TABLE", "2", "LAYER", "5", "2", "102", "{ACAD_XDICTIONARY", "360", "3", "102",
                               "}", "330", "0", "100", "AcDbSymbolTable", "70", "5"});
    int handle = 0x20;
    for (const FixtureLayer& l : kModernLayers) {
        s += dxf_lines({"0", "LAYER", "5", std::to_string(handle++), "330", "2", "100", "AcDbSymbolTableRecord", "100",
                        "AcDbLayerTableRecord", "2", l.name, "70", "0", "62", std::to_string(l.dxf_colour), "6",
                        l.linetype, "370", "-3", "390", "F", "1001", "ACAD", "1000", "a note with blanks", "1000",
                        ""});
    }
    return s + dxf_lines({"0", "ENDTAB", "0", "ENDSEC"});
}

// One entity of an AC1015 file: handle, owner, the entity subclass with the layer, then the
// entity's own subclass and groups.
inline std::string ac1015_entity(const std::string& kind, const std::string& layer, const std::string& subclass,
                                 const std::string& groups) {
    return dxf_lines({"0", kind, "5", "2A", "330", "1F", "100", "AcDbEntity", "8", layer, "100", subclass}) + groups;
}

// The TABLES of a release 11 file (groups in the fixed order) holding the fixture layers.
inline std::string r11_tables() {
    std::string s = dxf_lines({"0", "SECTION", "2", "HEADER", "9", "$ACADVER", "1", "AC1009", "9", "$HANDLING", "70",
                               "1", "9", "$HANDSEED", "5", "FFFF", "0", "ENDSEC", "0", "SECTION", "2", "TABLES", "0",
                               "TABLE", "2", "LAYER", "70", "5"});
    for (const FixtureLayer& l : kModernLayers)
        s += dxf_lines({"0", "LAYER", "2", l.name, "70", "0", "62", std::to_string(l.dxf_colour), "6", l.linetype});
    return s + dxf_lines({"0", "ENDTAB", "0", "ENDSEC"});
}

// One entity of a release 11 file written with handles: the handle comes before the layer.
inline std::string r11_entity(const std::string& kind, const std::string& layer, const std::string& groups) {
    return dxf_lines({"0", kind, "5", "3C", "8", layer}) + groups;
}

inline std::string with_entities(const std::string& before, const std::string& entities) {
    return before + dxf_lines({"0", "SECTION", "2", "ENTITIES"}) + entities + dxf_lines({"0", "ENDSEC", "0", "EOF"});
}

}  // namespace zelk::test
