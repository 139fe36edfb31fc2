// Writes a synthetic but realistic DXF drawing of about the given size: a header with the
// variables the converter keeps, line types and layers, blocks (one nesting another), and an
// ENTITIES section mixing every entity kind, polylines of many shapes, texts with control
// codes, inserts and 3DFACEs that the converter passes over.
#pragma once
#include <cstdint>
#include <cstdio>

namespace zelk::bench {

// Returns the number of bytes written.
std::uint64_t generate_dxf(std::FILE* out, double megabytes, std::uint32_t seed = 12345);

}  // namespace zelk::bench
