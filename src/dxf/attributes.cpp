// ATTRIB and ATTDEF as TEXT records. The attributes after an INSERT stand where they are drawn
// already (in the coordinates of the insert's own space), so each is one text; an ATTDEF is the
// template inside a block and is drawn only where it stands outside one, showing its tag.
#include <string>

#include "dxf/entity_writers.h"
#include "dxf/value_groups.h"

namespace zelk {

void read_attribute(DxfReader& r, RecordWriter& out, bool definition) {
    TextRecord rec;
    set_field(rec.style, "STANDARD");
    std::string value, tag;
    double x = 0, y = 0, ax = 0, ay = 0, height = 0, rotation = 0;
    bool align_point = false, embedded = false;
    int flags = 0, horizontal = 0, vertical = 0;
    read_value_groups(r, [&](int code, std::string_view v) {
        // A multi-line attribute brings an embedded paragraph text after group 101, reusing
        // the codes below; the one-line value before it stands for it.
        if (embedded) return;
        switch (code) {
            case 101: embedded = true; break;
            case 1: value.assign(v.substr(0, 4096)); break;
            case 2: tag.assign(v); break;
            case 7: set_field(rec.style, v); break;
            case 8: set_field(rec.layer, v); break;
            case 10: x = parse_double(v); break;
            case 20: y = parse_double(v); break;
            case 30: rec.z = parse_float(v); break;
            case 11: ax = parse_double(v); align_point = true; break;
            case 21: ay = parse_double(v); align_point = true; break;
            case 40: height = parse_double(v); break;
            case 50: rotation = parse_double(v); break;
            case 70: flags = parse_int(v); break;
            case 72: horizontal = parse_int(v); break;
            case 74: vertical = parse_int(v); break;
            default: break;
        }
    });
    if (flags & 1) return;                  // invisible
    if (definition && r.in_block) return;   // the inserts' attributes show the values
    std::string text = definition ? tag : value;
    substitute_control_codes(text);
    set_field(rec.text, text);
    // Justified texts stand by their alignment point when the file gives one.
    Point2 start{x, y};
    if (align_point && stands_by_alignment_point(horizontal, vertical))
        start = aligned_text_start({ax, ay}, field_string(rec.text).size(), height, rotation, horizontal, vertical);
    rec.x = to_single(start.x);
    rec.y = to_single(start.y);
    rec.height = to_single(height);
    rec.rotation = to_single(rotation);
    rec.justification = static_cast<std::int16_t>(horizontal);
    write_text_record(out, rec);
}

}  // namespace zelk
