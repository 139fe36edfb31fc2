// The entity drawers: lines, points, polylines (wide ones as mitred quadrilaterals), circles
// and arcs as 16 chords, traces and solids, and the fills they share. Each one asks the layer
// selection first and draws nothing on a hidden layer; all drawing is in world coordinates
// through the context's canvas, clipping is left to the display.
#pragma once
#include <cstdint>
#include <string_view>

#include "records/records.h"

namespace zelk {

struct RenderContext;

constexpr int ARC_SEGMENTS = 16;

struct PointF {
    float x = 0, y = 0;
    bool operator==(const PointF&) const = default;
};
struct PointD {
    double x = 0, y = 0;
    bool operator==(const PointD&) const = default;
};

// One segment's working shape. With P the start vertex and Q the end vertex: corner 0 beside P
// and corner 1 beside Q on one side of the centre line, corner 2 beside Q and corner 3 beside P
// on the other. The outline runs 0, 1, 2, 3.
struct PolylineQuad {
    PointF corners[4]{};
};

void draw_line(RenderContext&, LineRecord);
void draw_point(RenderContext&, PointRecord);
// Draws vertices[0 .. vertex_count-1] (at most the 100 slots).
void draw_polyline(RenderContext&, const PolylineRecord&);
// The same for a vertex list of any length: the pass hands over a closed polyline's closing
// copy of its first vertex even when the 100 slots are full.
void draw_polyline_vertices(RenderContext&, std::string_view layer, std::int16_t flags,
                            const VertexRecord* vertices, int vertex_count);
// The quads of each segment and the closing join, before the drawing step joins neighbours.
// `fast` makes every segment thin.
void build_polyline_quads(const VertexRecord* vertices, int vertex_count, std::int16_t flags,
                          bool fast, PolylineQuad* quads);

void outline_quad(RenderContext&, PointF p1, PointF p2, PointF p3, PointF p4);
// Where the line through a and b meets the line through c and d; b when they are parallel.
PointF intersect_lines(PointF a, PointF b, PointF c, PointF d);

void draw_circle(RenderContext&, CircleRecord);
void draw_arc(RenderContext&, ArcRecord);
// The arc from a0 to a1 (degrees, counter-clockwise) as 16 chords; when a0 > a1 the arc
// passes through angle 0 and is walked from a1 downwards.
void draw_arc_segments(RenderContext&, float cx, float cy, float r, float a0, float a1);
// XLINE and RAY: across the view in force (the fitted window), and nothing at all for the
// extents, which such a line would make endless.
void draw_infinite_line(RenderContext&, InfiniteLineRecord);
// The part of the line p + t·d, t from t0 to t1 (either may be infinite), that lies within
// the box x0..x1, y0..y1; false when none does.
bool clip_line_to_box(PointD p, PointD d, double t0, double t1, double x0, double y0, double x1, double y1,
                      PointD& a, PointD& b);
struct PlaneMap;
// An arc of the block's coordinates (a circle from 0 to 360) drawn through `map`: its 16 chords'
// points are those of draw_arc_segments, each carried by the map, so unequal scales make an
// ellipse and a mirror runs it the other way round, its ends on the mirrored points.
void draw_mapped_arc(RenderContext&, std::string_view layer, float cx, float cy, float r, float a0, float a1,
                     const PlaneMap& map);
void draw_trace(RenderContext&, TraceRecord);
void draw_solid(RenderContext&, SolidRecord);
// A Fill record (a HATCH), its payload already in drawing coordinates. A solid one is
// filled by the even-odd rule of its rings when fill display is on and fast display off,
// outlined otherwise; the pieces are drawn as lines, unbroken (the pattern brings its own
// dashes).
void draw_fill(RenderContext&, const FillHeader& header, const FillPayload& payload);
// Flood-fills the inside of the outline p1, p2, p3, p4 up to pixels of entity_colour.
void fill_quad(RenderContext&, PointF p1, PointF p2, PointF p3, PointF p4);
// A seed on the way from p towards q: a quarter of the way when the way is vertical,
// otherwise a third.
PointD fill_seed_point(PointD p, PointD q);

}  // namespace zelk
