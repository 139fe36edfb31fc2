#include "render/pass.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "devices/mouse.h"
#include "records/record_io.h"
#include "render/drawers.h"
#include "render/layers.h"
#include "render/render_context.h"
#include "text/text.h"
#include "viewer/pointer_shapes.h"
#include "viewer/setup_view.h"

namespace zelk {

void transform_insert_point(float& x, float& y, const InsertRecord& insert) {
    const double theta = insert.rotation / 180.0 * 3.1415927;
    const double c = std::cos(theta), s = std::sin(theta);
    const double sx = double(x) * insert.x_scale, sy = double(y) * insert.y_scale;
    x = float(sx * c - sy * s + insert.x);
    y = float(sx * s + sy * c + insert.y);
}

namespace {

enum class ReadResult { Drawn, FileEnded };

// Reads the body of a record of kind 1 to 9 and hands it to its drawer, carried by `insert`
// when it comes from a block file. FileEnded when the file stops inside the record: what was
// read of it is not drawn.
ReadResult draw_record(RenderContext& ctx, RecordReader& reader, int kind,
                       const InsertRecord* insert, int batch) {
    std::array<std::uint8_t, kPolylineRecordSize> body;
    if (!reader.read_exact(body.data(), record_body_size(kind))) return ReadResult::FileEnded;
    auto move = [insert](float& x, float& y) {
        if (insert) transform_insert_point(x, y, *insert);
    };

    switch (RecordKind(kind)) {
    case RecordKind::Line: {
        LineRecord r = decode_line(body.data());
        move(r.x1, r.y1);
        move(r.x2, r.y2);
        draw_line(ctx, r);
        break;
    }
    case RecordKind::Polyline: {
        PolylineRecord r = decode_polyline(body.data());
        // The vertex records after the body go into the slots in order. A closed polyline with
        // 100 vertices brings a 101st, its closing copy: it is kept beside the slots and drawn.
        // Any beyond are read past and dropped. Only the slots the vertex records fill are
        // drawn, so the context's one buffer serves every polyline of the pass.
        auto& vertices = ctx.vertex_buffer;
        const int count = std::max<int>(r.vertex_count, 0);
        std::array<std::uint8_t, kVertexRecordSize> vb;
        for (int i = 0; i < count; ++i) {
            if (!reader.read_exact(vb.data(), vb.size())) return ReadResult::FileEnded;
            if (i > POLYLINE_SLOTS) continue;
            VertexRecord v = decode_vertex(vb.data());
            if (insert) {
                transform_insert_point(v.x, v.y, *insert);
                v.width *= insert->x_scale;
            }
            vertices[std::size_t(i)] = v;
        }
        draw_polyline_vertices(ctx, field_string(r.layer), r.flags, vertices.data(),
                               std::min(count, POLYLINE_SLOTS + 1));
        break;
    }
    case RecordKind::Text: {
        TextRecord r = decode_text(body.data());
        if (insert) {
            move(r.x, r.y);
            r.height *= insert->y_scale;
            r.rotation += insert->rotation;
        }
        if (select_layer(ctx, field_string(r.layer)))
            ctx.canvas->text(r, ctx.entity_colour, ctx.flags.has(DISPLAY_FAST),
                             ctx.view.drawing_area, ctx.view.fitted_window);
        break;
    }
    case RecordKind::Circle: {
        CircleRecord r = decode_circle(body.data());
        if (insert) {
            move(r.x, r.y);
            r.radius *= insert->x_scale;  // a circle stays a circle under unequal scales
        }
        draw_circle(ctx, r);
        break;
    }
    case RecordKind::Arc: {
        ArcRecord r = decode_arc(body.data());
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
        TraceRecord r = decode_trace(body.data());
        for (Corner3& c : r.corners) move(c.x, c.y);
        draw_trace(ctx, r);
        break;
    }
    case RecordKind::Solid: {
        SolidRecord r = decode_solid(body.data());
        for (Corner3& c : r.corners) move(c.x, c.y);
        draw_solid(ctx, r);
        break;
    }
    case RecordKind::Point: {
        PointRecord r = decode_point(body.data());
        move(r.x, r.y);
        draw_point(ctx, r);
        break;
    }
    case RecordKind::Insert: {
        InsertRecord r = decode_insert(body.data());
        if (insert) {
            // Scales multiply; the nested rotation is kept as stored.
            move(r.x, r.y);
            r.x_scale *= insert->x_scale;
            r.y_scale *= insert->y_scale;
        }
        draw_insert(ctx, r, batch);
        break;
    }
    default:
        break;
    }
    return ReadResult::Drawn;
}

bool is_entity(int kind) { return kind >= 1 && kind <= 9; }

// A block file is opened for every INSERT drawn and is mostly small: a small read-ahead
// buffer is quick to set up, and allocating and freeing it does not make the heap grow and
// shrink at every insert as a large one does.
constexpr std::size_t BLOCK_READ_BUFFER = 8 * 1024;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

void draw_record_file(RenderContext& ctx, std::FILE* file, ViewWindow window, int batch) {
    setup_view(ctx, VIDEO_MODE_VGA_HI, window, batch);
    const bool interactive = batch != 1;
    if (interactive) {
        mouse_set_shape(ctx.mouse, POINTER_BUSY);
        mouse_show(ctx.mouse);
    } else {
        mouse_hide(ctx.mouse);
    }
    ctx.text.loaded_text_font = 0;
    ctx.open_blocks.clear();
    ctx.block_records_left = MAX_BLOCK_RECORDS_PER_PASS;

    RecordReader reader(file);
    for (int kind = reader.read_kind(); kind != -1 && kind != int(RecordKind::EndOfFile);
         kind = reader.read_kind()) {
        if (!is_entity(kind)) continue;  // stray bytes are skipped one at a time
        if (interactive) mouse_hide(ctx.mouse);
        const ReadResult result = draw_record(ctx, reader, kind, nullptr, batch);
        if (interactive) mouse_show(ctx.mouse);
        if (result == ReadResult::FileEnded) break;
    }
    if (interactive) mouse_set_shape(ctx.mouse, POINTER_ARROW);
}

void draw_block_file(RenderContext& ctx, std::FILE* file, InsertRecord insert, int batch) {
    ctx.text.loaded_text_font = 0;
    const bool interactive = batch != 1;
    if (interactive)
        mouse_show(ctx.mouse);
    else
        mouse_hide(ctx.mouse);

    RecordReader reader(file, BLOCK_READ_BUFFER);
    for (int kind = reader.read_kind(); kind != -1 && kind != int(RecordKind::EndBlock);
         kind = reader.read_kind()) {
        // Stray bytes count against the budget too, so even a block "file" without an end
        // (a device, say) cannot hold the pass.
        if (ctx.block_records_left <= 0) break;
        --ctx.block_records_left;
        if (!is_entity(kind)) continue;  // 10 included: it ends only "out.rdx"
        if (interactive) mouse_hide(ctx.mouse);
        const ReadResult result = draw_record(ctx, reader, kind, &insert, batch);
        if (interactive) mouse_show(ctx.mouse);
        if (result == ReadResult::FileEnded) break;
    }
}

void draw_insert(RenderContext& ctx, InsertRecord insert, int batch) {
    if (ctx.block_records_left <= 0) return;
    if (ctx.open_blocks.size() >= std::size_t(MAX_INSERT_DEPTH)) return;
    std::string name = block_file_name(field_string(insert.block_name));
    if (std::find(ctx.open_blocks.begin(), ctx.open_blocks.end(), name) != ctx.open_blocks.end())
        return;  // the block is being drawn further up: it inserts itself
    const std::string path = ctx.block_directory + name;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return;  // missing (always so under -E, and for anonymous blocks) or unreadable
    // The record reader buffers; a second buffer inside stdio would only copy.
    std::setvbuf(file.get(), nullptr, _IONBF, 0);

    ctx.open_blocks.push_back(std::move(name));
    struct Pop {
        std::vector<std::string>& chain;
        ~Pop() { chain.pop_back(); }
    } pop{ctx.open_blocks};
    draw_block_file(ctx, file.get(), insert, batch);
}

void run_batch_view(RenderContext& ctx, std::FILE* out_rdx) {
    std::rewind(out_rdx);
    draw_record_file(ctx, out_rdx, ctx.info.limits, BATCH_VIEW);
}

}  // namespace zelk
