// Writes a synthetic but realistic DXF drawing of about the given size: a header with the
// variables the converter keeps, line types and layers (dashed ones among them, two off),
// blocks of nearby entities nesting one another, each holding a text, and an
// ENTITIES section mixing every entity kind, polylines of many shapes, texts with control
// codes in several heights, large hatch solids on a dashed layer, inserts and 3DFACEs
// that the converter passes over.
#pragma once
#include <cstdint>
#include <cstdio>

namespace zelk::bench {

// Returns the number of bytes written.
std::uint64_t generate_dxf(std::FILE* out, double megabytes, std::uint32_t seed = 12345);

// A plan of `count` rooms, each outlined by LINEs and, with `hatches`, filled with a pattern
// hatch of its own (parallel lines, cross-hatching, brick courses with dashes, at several
// angles and scales; every tenth with an island, every fifth with an arc edge), as a drawing
// with hatched sections is. Without `hatches` the same drawing's lines alone, to set the
// hatches' cost beside. Returns the number of bytes written.
std::uint64_t generate_hatch_dxf(std::FILE* out, int count, bool hatches, std::uint32_t seed = 12345);

}  // namespace zelk::bench
