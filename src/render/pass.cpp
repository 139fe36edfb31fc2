#include "render/pass.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string_view>

#include "devices/display.h"
#include "devices/mouse.h"
#include "core/interrupt.h"
#include "records/plane_map.h"
#include "records/record_io.h"
#include "render/drawers.h"
#include "render/insert_transform.h"
#include "render/layers.h"
#include "render/parallel_pass.h"
#include "render/render_context.h"
#include "render/view_setup.h"
#include "text/text.h"

namespace zelk {

namespace {

// Every file starts with BYLAYER in force; the entities of "out.rdx" take white and a solid
// line for BYBLOCK, having no insert.
void reset_entity_style(RenderContext& ctx) {
    ctx.entity_style = StyleRecord{};
    ctx.block_colour = DEFAULT_LAYER_COLOUR;
    ctx.block_line_style = MASK_SOLID;
    ctx.block_layer[0] = '\0';
}

}  // namespace

namespace {

// The pointer's shows and hides around records; a drawing thread of the pass keeps them as a
// count effect for the driver instead.
void pointer_show(RenderContext& ctx) {
    if (ctx.pointer_effect)
        ctx.pointer_effect->step(+1);
    else
        mouse_show(ctx.mouse);
}

void pointer_hide(RenderContext& ctx) {
    if (ctx.pointer_effect)
        ctx.pointer_effect->step(-1);
    else
        mouse_hide(ctx.mouse);
}

// A signal ends the run from the calling thread; a drawing thread only stops at its flag.
bool pass_interrupted(const RenderContext& ctx) {
    if (ctx.cancel) return ctx.cancel->load(std::memory_order_relaxed);
    leave_if_interrupted();
    return false;
}

bool stop_requested(const RenderContext& ctx) {
    return (ctx.stop_request && *ctx.stop_request) ||
           (ctx.cancel && ctx.cancel->load(std::memory_order_relaxed));
}

enum class ReadResult { Drawn, FileEnded };

// The two ways a pass reads records: `take` gives the next n bytes, or null when the file
// ends first. From a file they are copied into `scratch`; from memory they are used where
// they lie.
struct FileRecordSource {
    RecordReader& reader;
    int read_kind() { return reader.read_kind(); }
    const std::uint8_t* take(std::size_t n, std::uint8_t* scratch) {
        return reader.read_exact(scratch, n) ? scratch : nullptr;
    }
};

// A block file's bytes held in memory.
struct MemoryRecordSource {
    const std::uint8_t* at;
    const std::uint8_t* end;
    int read_kind() { return at == end ? -1 : *at++; }
    const std::uint8_t* take(std::size_t n, std::uint8_t*) {
        if (std::size_t(end - at) < n) {
            at = end;
            return nullptr;
        }
        const std::uint8_t* p = at;
        at += n;
        return p;
    }
};

// The fields of a polyline body that the pass uses. The pass takes the vertices from the
// vertex records after the body, so the 100 slots in the body are not decoded at all: for
// most polylines that is nearly all of the record.
struct PolylineHeader {
    std::string_view layer;
    std::int16_t vertex_count;
    std::int16_t flags;
};

std::int16_t read_i16(const std::uint8_t* p) { return std::int16_t(p[0] | (p[1] << 8)); }

PolylineHeader decode_polyline_header(const std::uint8_t* body) {
    PolylineRecord layout;  // only for the sizes of its fields
    const std::uint8_t* tail = body + POLYLINE_SLOTS * kVertexRecordSize;
    const std::uint8_t* count = tail + sizeof layout.layer;
    return {field_string(reinterpret_cast<const char*>(tail), sizeof layout.layer),
            read_i16(count), read_i16(count + 2 * sizeof(std::int16_t))};
}

}  // namespace

int polyline_vertex_records(const std::uint8_t* body) {
    return std::max<int>(decode_polyline_header(body).vertex_count, 0);
}

namespace {

template <class Reader>
void draw_block_records(RenderContext& ctx, Reader& reader, const InsertTransform& tf, PassKind pass_kind);

void draw_placed_insert(RenderContext& ctx, const InsertRecord& insert, const InsertTransform* parent, PassKind pass_kind);

// Reads the body of a record of kind 1 to 9 or Fill and hands it to its drawer, carried by `tf`
// when it comes from a block file. FileEnded when the file stops inside the record: what was
// read of it is not drawn.
template <class Reader>
ReadResult draw_record(RenderContext& ctx, Reader& reader, int kind, const InsertTransform* tf,
                       PassKind pass_kind) {
    std::array<std::uint8_t, kPolylineRecordSize> scratch;
    const std::uint8_t* body = reader.take(record_body_size(kind), scratch.data());
    if (!body) return ReadResult::FileEnded;
    auto move = [tf](float& x, float& y) {
        if (tf) tf->apply(x, y);
    };
    const InsertRecord* insert = tf ? &tf->insert : nullptr;
    // Under a map that is no insert's formula a width takes the map's mean scale.
    const float width_scale = !tf ? 1.0f : tf->simple ? tf->insert.x_scale : float(std::sqrt(std::fabs(tf->map.det())));

    switch (RecordKind(kind)) {
    case RecordKind::Line: {
        LineRecord r = decode_line(body);
        move(r.x1, r.y1);
        move(r.x2, r.y2);
        draw_line(ctx, r);
        break;
    }
    case RecordKind::Polyline: {
        const PolylineHeader r = decode_polyline_header(body);
        // The vertex records after the body go into the slots in order. A closed polyline with
        // 100 vertices brings a 101st, its closing copy: it is kept beside the slots and drawn.
        // Any beyond are read past and dropped. Only the slots the vertex records fill are
        // drawn, so the context's one buffer serves every polyline of the pass.
        auto& vertices = ctx.vertex_buffer;
        const int count = std::max<int>(r.vertex_count, 0);
        std::array<std::uint8_t, kVertexRecordSize> vb;
        for (int i = 0; i < count; ++i) {
            const std::uint8_t* bytes = reader.take(vb.size(), vb.data());
            if (!bytes) return ReadResult::FileEnded;
            if (i > POLYLINE_SLOTS) continue;
            VertexRecord v = decode_vertex(bytes);
            if (insert) {
                move(v.x, v.y);
                v.width *= width_scale;
            }
            vertices[std::size_t(i)] = v;
        }
        draw_polyline_vertices(ctx, r.layer, r.flags, vertices.data(),
                               std::min(count, POLYLINE_SLOTS + 1));
        break;
    }
    case RecordKind::Text: {
        TextRecord r = decode_text(body);
        if (insert) {
            move(r.x, r.y);
            if (tf->round && insert->y_scale >= 0) {
                r.height *= insert->y_scale;
                r.rotation += insert->rotation;
            } else {
                // Equal negative scales are a half turn: turned with the map, the text keeps a
                // height of its own sign rather than drawing backwards.
                turn_text(r, tf->map);
            }
            ctx.block_records_left -=
                static_cast<std::int64_t>(field_string(r.text).size() / BLOCK_WORK_CHARACTERS);
        }
        if (select_layer(ctx, field_string(r.layer)))
            ctx.canvas->text(r, ctx.entity_colour, ctx.flags.has(DISPLAY_FAST),
                             ctx.view.drawing_area, ctx.view.fitted_window);
        break;
    }
    case RecordKind::Circle: {
        CircleRecord r = decode_circle(body);
        if (insert && !tf->round) {
            // Unequal scales, a mirror, a map: the circle becomes the ellipse its chords map to.
            draw_mapped_arc(ctx, field_string(r.layer), r.x, r.y, r.radius, 0.0f, 360.0f, tf->map);
            break;
        }
        if (insert) {
            move(r.x, r.y);
            r.radius *= insert->x_scale;
        }
        draw_circle(ctx, r);
        break;
    }
    case RecordKind::Arc: {
        ArcRecord r = decode_arc(body);
        if (insert && !tf->round) {
            draw_mapped_arc(ctx, field_string(r.layer), r.x, r.y, r.radius, r.start_angle, r.end_angle, tf->map);
            break;
        }
        if (insert) {
            move(r.x, r.y);
            r.radius *= insert->x_scale;
            r.start_angle += insert->rotation;
            r.end_angle += insert->rotation;
        }
        draw_arc(ctx, r);
        break;
    }
    case RecordKind::Trace: {
        TraceRecord r = decode_trace(body);
        for (Corner3& c : r.corners) move(c.x, c.y);
        draw_trace(ctx, r);
        break;
    }
    case RecordKind::Solid: {
        SolidRecord r = decode_solid(body);
        for (Corner3& c : r.corners) move(c.x, c.y);
        draw_solid(ctx, r);
        break;
    }
    case RecordKind::Point: {
        PointRecord r = decode_point(body);
        move(r.x, r.y);
        draw_point(ctx, r);
        break;
    }
    case RecordKind::Fill: {
        const FillHeader h = decode_fill_header(body);
        ctx.fill_bytes.resize(fill_payload_size(h));
        const std::uint8_t* p = ctx.fill_bytes.empty() ? ctx.fill_bytes.data()
                                                        : reader.take(ctx.fill_bytes.size(), ctx.fill_bytes.data());
        if (!p) return ReadResult::FileEnded;
        FillPayload& f = ctx.fill_payload;
        decode_fill_payload(h, p, f);
        if (insert) ctx.block_records_left -= (std::int64_t(h.line_count) + h.point_count) * BLOCK_WORK_FILL_UNITS;
        for (std::vector<float>* points : {&f.points, &f.lines})
            for (std::size_t i = 0; i + 1 < points->size(); i += 2) move((*points)[i], (*points)[i + 1]);
        draw_fill(ctx, h, f);
        break;
    }
    case RecordKind::Insert: {
        draw_placed_insert(ctx, decode_insert(body), tf, pass_kind);
        break;
    }
    case RecordKind::Style:
        ctx.entity_style = decode_style(body);
        break;
    case RecordKind::XLine: {
        InfiniteLineRecord r = decode_infinite_line(body);
        if (tf) {
            // The direction is carried as the way from the point to one along it, a step
            // long enough to stay apart from the point in single precision.
            const double len = std::hypot(double(r.dx), double(r.dy));
            const double step = std::max(1.0, std::fabs(double(r.x)) + std::fabs(double(r.y))) / (len > 0 ? len : 1);
            float ax = float(r.x + r.dx * step), ay = float(r.y + r.dy * step);
            move(r.x, r.y);
            move(ax, ay);
            r.dx = ax - r.x;
            r.dy = ay - r.y;
        }
        draw_infinite_line(ctx, r);
        break;
    }
    default:
        break;
    }
    return ReadResult::Drawn;
}

bool is_entity(int kind) { return is_entity_record(kind); }

// A block file read from disk gets a small read-ahead buffer: quick to set up, and
// allocating and freeing it does not make the heap grow and shrink at every insert as a
// large one does.
constexpr std::size_t BLOCK_READ_BUFFER = 8 * 1024;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// The pixels drawn for block records since the last charge go against the pass's budget.
// Nested inserts charge their own as they go, so nothing is counted twice.
void charge_block_pixels(RenderContext& ctx) {
    const std::uint64_t units = (ctx.display.work - ctx.block_work_mark) / BLOCK_WORK_PIXELS;
    ctx.block_records_left -= static_cast<std::int64_t>(units);
    ctx.block_work_mark += units * BLOCK_WORK_PIXELS;
}

template <class Reader>
void draw_block_records(RenderContext& ctx, Reader& reader, const InsertTransform& tf, PassKind pass_kind) {
    // The font the pass loaded for its texts is kept for the block's: within a pass only the
    // TEXT drawer loads fonts, so it is the right one, and reading the font file again at
    // every insert of a block with a text made a pass of nested inserts take minutes.
    const bool interactive = pass_kind == PassKind::interactive;
    if (interactive)
        pointer_show(ctx);
    else
        pointer_hide(ctx);

    for (int kind = reader.read_kind(); kind != -1 && kind != int(RecordKind::EndBlock);
         kind = reader.read_kind()) {
        // Stray bytes count against the budget too, so even a block "file" without an end
        // (a device, say) cannot hold the pass.
        if (ctx.block_records_left <= 0) break;
        --ctx.block_records_left;
        if (pass_interrupted(ctx)) break;
        if (!is_entity(kind)) continue;  // 10 included: it ends only "out.rdx"
        if (interactive) pointer_hide(ctx);
        const ReadResult result = draw_record(ctx, reader, kind, &tf, pass_kind);
        if (interactive) pointer_show(ctx);
        charge_block_pixels(ctx);
        if (result == ReadResult::FileEnded) break;
    }
}

// Reads the whole of an open block file when it fits the cache's bounds; false, with the
// file at an unknown position, when it does not.
bool read_whole_file(std::FILE* file, std::size_t limit, std::vector<std::uint8_t>& bytes) {
    bytes.resize(limit + 1);
    std::size_t got = 0;
    while (got < bytes.size()) {
        const std::size_t n = std::fread(bytes.data() + got, 1, bytes.size() - got, file);
        if (n == 0) break;
        got += n;
    }
    if (got > limit || std::ferror(file)) {
        bytes.clear();
        bytes.shrink_to_fit();
        return false;
    }
    bytes.resize(got);
    bytes.shrink_to_fit();
    return true;
}

FileHandle open_block_file(const std::string& path) {
    FileHandle file(std::fopen(path.c_str(), "rb"));
    // The record reader buffers; a second buffer inside stdio would only copy.
    if (file) std::setvbuf(file.get(), nullptr, _IONBF, 0);
    return file;
}

// Draws the block from the pass's cache, reading its file into the cache first when there is
// room. False when the block is to be read from disk instead. `missing` tells a block whose
// file is missing or unreadable, which drew nothing.
bool draw_cached_block(RenderContext& ctx, const std::string& name, const InsertTransform& tf,
                       PassKind pass_kind, bool& missing) {
    BlockFileCache& cache = ctx.block_cache;
    auto it = cache.entries.find(name);
    if (it == cache.entries.end()) {
        if (cache.entries.size() >= BLOCK_CACHE_NAME_LIMIT) return false;
        BlockFileCache::Entry entry;
        FileHandle file = open_block_file(ctx.block_directory + name);
        if (file) {
            const std::size_t room = cache.total_limit - cache.total_bytes;
            if (read_whole_file(file.get(), std::min(room, BLOCK_CACHE_FILE_LIMIT), entry.bytes)) {
                entry.state = BlockFileCache::State::Held;
                cache.total_bytes += entry.bytes.size();
            } else {
                entry.state = BlockFileCache::State::TooLarge;
            }
        }
        it = cache.entries.emplace(name, std::move(entry)).first;
    }
    switch (it->second.state) {
    case BlockFileCache::State::Missing:
        missing = true;  // missing (always so under -E, and for anonymous blocks) or unreadable
        return true;
    case BlockFileCache::State::TooLarge:
        return false;
    case BlockFileCache::State::Held:
        break;
    }
    // The entry stays put while the block is drawn: nested inserts may add entries to the
    // map, but a rehash moves no element, and entries are removed only at the pass's end.
    const std::vector<std::uint8_t>& bytes = it->second.bytes;
    MemoryRecordSource reader{bytes.data(), bytes.data() + bytes.size()};
    draw_block_records(ctx, reader, tf, pass_kind);
    return true;
}

}  // namespace

namespace {

// Whether an insert of the block whose file is `name` may draw at all: not one past
// MAX_INSERT_DEPTH, nor of a block that inserts itself.
bool block_may_be_drawn(const RenderContext& ctx, const std::string& name) {
    if (ctx.open_blocks.size() >= std::size_t(MAX_INSERT_DEPTH)) return false;
    // A block being drawn further up inserts itself.
    return std::find(ctx.open_blocks.begin(), ctx.open_blocks.end(), name) == ctx.open_blocks.end();
}

// One copy of an insert: the block whose file is `name` drawn under `tf`, once
// block_may_be_drawn allowed it. A missing or unreadable file is passed over, and any block
// once the budget is spent. False when the file is missing or unreadable: no further copy
// draws anything either.
bool draw_block_under(RenderContext& ctx, const std::string& name, const InsertTransform& tf, PassKind pass_kind) {
    if (ctx.block_records_left <= 0 || stop_requested(ctx)) return true;
    // Pixels drawn outside block files are not the budget's business.
    if (ctx.open_blocks.empty()) ctx.block_work_mark = ctx.display.work;
    ctx.open_blocks.push_back(name);
    struct Pop {
        std::vector<std::string>& chain;
        ~Pop() { chain.pop_back(); }
    } pop{ctx.open_blocks};
    bool missing = false;
    if (ctx.block_cache.active && draw_cached_block(ctx, name, tf, pass_kind, missing)) return !missing;
    FileHandle file = open_block_file(ctx.block_directory + name);
    if (!file) return false;  // missing (always so under -E, and for anonymous blocks) or unreadable
    RecordReader buffered(file.get(), BLOCK_READ_BUFFER);
    FileRecordSource reader{buffered};
    draw_block_records(ctx, reader, tf, pass_kind);
    return true;
}

// An INSERT record, from "out.rdx" (no parent) or from a block drawn under `parent`: every
// copy of its array of columns and rows, each moved by the spacings along the insert's own
// rotated axes, drawn under the insert's map composed with the parent's.
void draw_placed_insert(RenderContext& ctx, const InsertRecord& insert, const InsertTransform* parent, PassKind pass_kind) {
    // The block's BYBLOCK entities take the insert's colour and line type; its file starts
    // with BYLAYER in force. The enclosing file's style is put back afterwards.
    struct KeepStyle {
        RenderContext& ctx;
        StyleRecord style;
        std::int16_t colour;
        std::uint16_t line_style;
        std::array<char, 32> layer;
        ~KeepStyle() {
            ctx.entity_style = style;
            ctx.block_colour = colour;
            ctx.block_line_style = line_style;
            std::copy(layer.begin(), layer.end(), ctx.block_layer);
        }
    } keep{ctx, ctx.entity_style, ctx.block_colour, ctx.block_line_style, {}};
    std::copy(std::begin(ctx.block_layer), std::end(ctx.block_layer), keep.layer.begin());
    if (!insert_block_style(ctx, ctx.block_colour, ctx.block_line_style)) return;
    // Worked out once for every copy: a hostile array of millions of copies of a missing
    // block or of one that inserts itself costs nothing per copy that draws nothing.
    const std::string name = block_file_name(field_string(insert.block_name));
    if (!block_may_be_drawn(ctx, name)) return;
    const PointF base = block_base_point(ctx, insert);
    const int columns = std::max<int>(insert.columns, 1), rows = std::max<int>(insert.rows, 1);
    double c = 1, s = 0;
    if (columns > 1 || rows > 1) {
        const double theta = insert.rotation / 180.0 * 3.1415927;
        c = std::cos(theta);
        s = std::sin(theta);
    }
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            InsertRecord copy = insert;
            if (row != 0 || column != 0) {
                // Each copy costs the budget, so a hostile array of empty blocks cannot hold the pass.
                ctx.block_records_left -= BLOCK_WORK_COPY_UNITS;
                if (ctx.block_records_left <= 0 || stop_requested(ctx)) return;
                const double ox = double(column) * insert.column_spacing, oy = double(row) * insert.row_spacing;
                copy.x = float(insert.x + ox * c - oy * s);
                copy.y = float(insert.y + ox * s + oy * c);
            }
            ctx.entity_style = StyleRecord{};
            const InsertTransform tf = parent ? compose(*parent, copy, base) : InsertTransform(copy, base);
            if (!draw_block_under(ctx, name, tf, pass_kind)) return;
        }
    }
}

}  // namespace

namespace {

// The records of "out.rdx" up to its end record, from the file or from a run of it held in
// memory by a drawing thread. Stray bytes are skipped one at a time; a signal, the host or
// the thread's flag ends the pass at the next record.
template <class Reader>
void draw_pass_records(RenderContext& ctx, Reader& reader, PassKind pass_kind) {
    const bool interactive = pass_kind == PassKind::interactive;
    for (int kind = reader.read_kind(); kind != -1 && kind != int(RecordKind::EndOfFile);
         kind = reader.read_kind()) {
        if (!is_entity(kind)) continue;
        if (pass_interrupted(ctx)) break;
        if (interactive) pointer_hide(ctx);
        const ReadResult result = draw_record(ctx, reader, kind, nullptr, pass_kind);
        if (interactive) pointer_show(ctx);
        if (result == ReadResult::FileEnded || stop_requested(ctx)) break;
    }
}

}  // namespace

void draw_record_file(RenderContext& ctx, std::FILE* file, ViewWindow window, PassKind pass_kind) {
    if (pass_kind == PassKind::interactive) {
        setup_drawing_area(ctx, window);
        mouse_show(ctx.mouse);
    } else {
        setup_batch_view(ctx, window);
        mouse_hide(ctx.mouse);
    }
    draw_model_records(ctx, file, pass_kind);
}

void draw_model_records(RenderContext& ctx, std::FILE* file, PassKind pass_kind) {
    // Fonts are read ahead, before the pass forgets which one the TEXT drawer had current.
    const bool in_parallel = parallel_pass_possible(ctx, file) && preload_text_fonts(ctx.text);
    ctx.text.loaded_text_font = 0;
    ctx.spread_runs = 0;
    ctx.line_style = ctx.display.line_style;
    reset_entity_style(ctx);
    ctx.open_blocks.clear();
    gather_block_bases(ctx);
    ctx.block_records_left =
        ctx.block_budget + static_cast<std::int64_t>(ctx.info.drawing_size / BLOCK_BUDGET_BYTES_PER_UNIT);
    ctx.block_cache.start();
    struct EndPass {
        BlockFileCache& cache;
        ~EndPass() { cache.clear(); }
    } end_pass{ctx.block_cache};
    if (in_parallel && draw_model_records_in_parallel(ctx, file, pass_kind)) return;

    RecordReader buffered(file);
    FileRecordSource reader{buffered};
    draw_pass_records(ctx, reader, pass_kind);
}

void draw_memory_records(RenderContext& ctx, const std::uint8_t* at, const std::uint8_t* end, PassKind pass_kind) {
    // A run starts as "out.rdx" does; one cut from its middle begins with the style record in
    // force there.
    reset_entity_style(ctx);
    MemoryRecordSource reader{at, end};
    draw_pass_records(ctx, reader, pass_kind);
}

void draw_block_file(RenderContext& ctx, std::FILE* file, InsertRecord insert, PassKind pass_kind) {
    RecordReader buffered(file, BLOCK_READ_BUFFER);
    FileRecordSource reader{buffered};
    draw_block_records(ctx, reader, InsertTransform(insert, block_base_point(ctx, insert)), pass_kind);
}

void draw_insert(RenderContext& ctx, InsertRecord insert, PassKind pass_kind) {
    draw_placed_insert(ctx, insert, nullptr, pass_kind);
}

PointF block_base_point(const RenderContext& ctx, const InsertRecord& insert) {
    if (ctx.block_bases.empty()) return {};
    const auto it = ctx.block_bases.find(block_file_name(field_string(insert.block_name)));
    return it == ctx.block_bases.end() ? PointF{} : it->second;
}

void gather_block_bases(RenderContext& ctx) {
    ctx.block_bases.clear();
    // A later block of the same file name wrote the file last: its base point counts.
    for (const BlockEntry& e : ctx.tables.blocks.entries) {
        std::string name = block_file_name(field_string(e.name));
        if (e.base_x != 0.0f || e.base_y != 0.0f)
            ctx.block_bases[std::move(name)] = {e.base_x, e.base_y};
        else
            ctx.block_bases.erase(name);
    }
}

void run_batch_view(RenderContext& ctx, std::FILE* out_rdx) {
    std::rewind(out_rdx);
    draw_record_file(ctx, out_rdx, ctx.info.limits, BATCH_VIEW);
}

}  // namespace zelk
