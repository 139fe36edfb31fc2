// String drawing. The current position of the display moves from character to character;
// a glyph is drawn around its bottom-left anchor, rotated by the direction pair (c, s).
#include "text/text.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace zelk {
namespace {

int clamp_colour(int colour) { return std::clamp(colour, 0, 15); }

// Pixel coordinates far outside the screen are dropped here, so the display never sees a
// value that could overflow its own arithmetic.
void plot(Display& d, long long x, long long y) {
    constexpr long long kFar = 1 << 20;
    if (x < -kFar || x > kFar || y < -kFar || y > kFar) {
        ++d.work;  // stepped over all the same: callers bound their drawing by it
        return;
    }
    set_pixel(d, static_cast<int>(x), static_cast<int>(y));
}

void plot_dot(Display& d, long long x, long long y, bool bold) {
    if (bold) {
        plot(d, x - 1, y);
        plot(d, x, y);
        plot(d, x - 1, y + 1);
        plot(d, x, y + 1);
    } else {
        plot(d, x, y);
    }
}

// The ink pixels of a glyph, the bits of its rows within the font's width.
int ink_pixels(const Glyph& g, int rows, int width) {
    const std::uint32_t mask = width >= 32 ? ~0u : (1u << width) - 1u;
    int n = 0;
    for (int r = 0; r < rows; ++r) n += std::popcount(g.rows[static_cast<std::size_t>(r)] & mask);
    return n;
}

// True when every pixel the glyph (with its shadow and bold weight) could set lies beyond the
// viewport, which would clip them all. The glyph's cell is a rectangle turned by the
// direction, so its corners bound it.
bool glyph_beyond_viewport(const Display& d, long long ax, long long ay, TextDirection dir, int rows,
                           int width, int shadow_depth, bool bold) {
    // A corner is (ax + dx*c - dy*s, ay + dx*s + dy*c) with dx either 0 or width - 1 and dy
    // either -rows or -1: each sum is least (or most) with each of its two terms so.
    const long long c = dir.c, s = dir.s, w1 = static_cast<long long>(width) - 1, r = rows;
    long long x_lo = ax + std::min(0LL, w1 * c) + std::min(r * s, s);
    long long x_hi = ax + std::max(0LL, w1 * c) + std::max(r * s, s);
    long long y_lo = ay + std::min(0LL, w1 * s) + std::min(-r * c, -c);
    long long y_hi = ay + std::max(0LL, w1 * s) + std::max(-r * c, -c);
    x_lo = std::min(x_lo, ax), x_hi = std::max(x_hi, ax);  // the anchor counts too
    y_lo = std::min(y_lo, ay), y_hi = std::max(y_hi, ay);
    if (bold) --x_lo, ++y_hi;
    x_hi += shadow_depth, y_hi += shadow_depth;
    return x_hi < 0 || y_hi < 0 || x_lo > d.vp_x2 - d.vp_x1 || y_lo > d.vp_y2 - d.vp_y1;
}

// The plain glyphs of a string in any of the four directions, gathered into a picture of the
// scan lines they cover and set a scan line at a time: the glyphs of a small text overlap the
// same few bytes of every plane, which one by one they would each change again, and a glyph
// turned a right angle is a few pixels on each of many scan lines. They are all in the one
// colour, so the pixels come out as glyph by glyph; the picture is set before anything else
// is drawn.
struct StringPicture {
    std::uint64_t bits[SCREEN_HEIGHT * 2];  // a level string's rows of up to SCREEN_WORDS words,
                                            // or a turned one's scan lines of up to two
    TextDirection dir;
    int y = 0;      // the absolute scan line of row 0
    int rows = 0;   // 0: no picture, glyphs are drawn one by one
    int glyph_rows = 0, width = 0;
    int first_word = 0, words = 0;  // the screen's words it covers
    bool empty = true;

    // For the glyphs anchored at (x, y) + n * pitch * direction, n from 0 to count - 1, viewport
    // pixels. Only the part of `bits` the string covers is cleared: most texts cover a few words.
    void start(const Display& d, const BitmapFont& font, long long x, long long y_anchor, TextDirection direction,
               long long pitch, std::size_t count) {
        const int r = std::clamp<int>(font.rows, 0, FONT_MAX_ROWS), w = std::clamp<int>(font.width, 0, FONT_MAX_WIDTH);
        if (r == 0 || w == 0 || count == 0) return;
        const long long ax = d.vp_x1 + x, ay = d.vp_y1 + y_anchor, span = static_cast<long long>(count - 1) * pitch;
        long long x_lo, x_hi, y_lo, y_hi;
        if (direction.c == 1 && direction.s == 0) {
            x_lo = std::min(ax, ax + span), x_hi = std::max(ax, ax + span) + w - 1;
            y_lo = ay - r, y_hi = ay - 1;
        } else if (direction.c == -1 && direction.s == 0) {  // upside down, running left
            x_lo = std::min(ax, ax - span) - (w - 1), x_hi = std::max(ax, ax - span);
            y_lo = ay + 1, y_hi = ay + r;
        } else if (direction.c == 0 && (direction.s == 1 || direction.s == -1)) {
            const long long s = direction.s, far = ay + span * s;
            x_lo = s > 0 ? ax + 1 : ax - r, x_hi = s > 0 ? ax + r : ax - 1;
            y_lo = std::min(ay, far) + std::min<long long>(0, (w - 1) * s);
            y_hi = std::max(ay, far) + std::max<long long>(0, (w - 1) * s);
        } else {
            return;
        }
        x_lo = std::max<long long>(x_lo, d.vp_x1), x_hi = std::min<long long>(x_hi, d.vp_x2);
        y_lo = std::max<long long>(y_lo, d.vp_y1), y_hi = std::min<long long>(y_hi, d.vp_y2);
        if (x_lo > x_hi || y_lo > y_hi) return;
        first_word = static_cast<int>(x_lo >> 6);
        words = static_cast<int>(x_hi >> 6) - first_word + 1;
        dir = direction;
        y = static_cast<int>(y_lo);
        rows = static_cast<int>(y_hi - y_lo) + 1;
        glyph_rows = r;
        width = w;
        std::fill(bits, bits + static_cast<std::size_t>(rows) * static_cast<std::size_t>(words), 0ull);
    }

    // A glyph that shows at least in part, anchored at the viewport pixel (ax, ay).
    void add(const Display& d, const Glyph& g, long long ax, long long ay) {
        const long long col = d.vp_x1 + ax, line = d.vp_y1 + ay;  // within a glyph of the viewport
        const std::uint32_t keep = width >= 32 ? ~0u : (1u << width) - 1u;
        for (int r = 0; r < glyph_rows; ++r) {
            const std::uint32_t row_bits = g.rows[static_cast<std::size_t>(r)] & keep;
            if (row_bits == 0) continue;
            empty = false;
            if (dir.s == 0) {  // the glyph row lies along a scan line, leftwards when upside down
                const long long at = (dir.c == 1 ? line - glyph_rows + r : line + glyph_rows - r) - y;
                if (at < 0 || at >= rows) continue;
                const long long from = dir.c == 1 ? col : col - (width - 1);
                const int k = static_cast<int>((from >> 6) - first_word), o = static_cast<int>(from & 63);
                const std::uint64_t placed = static_cast<std::uint64_t>(dir.c == 1 ? row_bits : reversed_bits(row_bits, width))
                                             << (64 - width);
                std::uint64_t* row = bits + static_cast<std::size_t>(at) * static_cast<std::size_t>(words);
                if (k >= 0 && k < words) row[k] |= placed >> o;
                if (o != 0 && k + 1 >= 0 && k + 1 < words) row[k + 1] |= placed << (64 - o);
                continue;
            }
            // The glyph row lies along a column: a pixel on each scan line of its set bits.
            const long long x = col - static_cast<long long>(r - glyph_rows) * dir.s;
            const int k = static_cast<int>((x >> 6) - first_word);
            if (k < 0 || k >= words) continue;
            const std::uint64_t bit = 0x8000000000000000ull >> (x & 63);
            for (std::uint32_t left = row_bits << (32 - width); left != 0;) {
                const int i = std::countl_zero(left);  // pixel i of the row, from its first
                left &= ~(0x80000000u >> i);
                const long long at = line + static_cast<long long>(i) * dir.s - y;
                if (at >= 0 && at < rows) bits[static_cast<std::size_t>(at) * static_cast<std::size_t>(words) + k] |= bit;
            }
        }
    }

    void set(Display& d) {
        if (empty) return;
        set_screen_rows(d, y, bits, rows, first_word, words);
        std::fill(bits, bits + static_cast<std::size_t>(rows) * static_cast<std::size_t>(words), 0ull);
        empty = true;
    }
};

// `ink`: the glyph's ink pixels when known, otherwise -1.
// `picture`: the string's, where a plain glyph goes when given one that takes it.
void draw_glyph(Display& d, const TextState& st, const Glyph& g, long long ax, long long ay,
                TextDirection dir, int shadow_depth, bool bold, int ink, StringPicture* picture = nullptr) {
    // A font loaded from a file is within these limits; one built by hand may not be.
    const int rows = std::clamp<int>(st.font.rows, 0, FONT_MAX_ROWS);
    const int width = std::clamp<int>(st.font.width, 0, FONT_MAX_WIDTH);
    // Most glyphs of a drawing seen close up lie off the screen: they are passed over whole,
    // counted as the pixels they would have stepped over.
    if (width > 0 && rows > 0 && glyph_beyond_viewport(d, ax, ay, dir, rows, width, shadow_depth, bold)) {
        d.work += static_cast<std::uint64_t>(ink >= 0 ? ink : ink_pixels(g, rows, width)) * (bold ? 4u : 1u) *
                  (1u + static_cast<std::uint64_t>(std::max(shadow_depth, 0)));
        return;
    }
    // Plain in a string that gathers its glyphs: into its picture.
    if (picture && picture->rows > 0 && shadow_depth <= 0 && !bold) {
        picture->add(d, g, ax, ay);
        d.work += static_cast<std::uint64_t>(ink >= 0 ? ink : ink_pixels(g, rows, width));
        return;
    }
    // Without a picture, plain and level: each glyph row is a run of pixels along a scan line.
    if (shadow_depth <= 0 && !bold && dir.s == 0 && (dir.c == 1 || dir.c == -1)) {
        set_pixel_rows(d, static_cast<int>(ax), static_cast<int>(ay - static_cast<long long>(rows) * dir.c), dir.c,
                       g.rows.data(), rows, width);
        return;
    }
    // Without a picture, plain and turned a right angle: each glyph row is a run down or up a
    // column.
    if (shadow_depth <= 0 && !bold && dir.c == 0 && (dir.s == 1 || dir.s == -1)) {
        for (int r = 0; r < rows; ++r) {
            const std::uint32_t bits = g.rows[static_cast<std::size_t>(r)];
            if (bits == 0) continue;
            const long long X = ax - static_cast<long long>(r - rows) * dir.s;
            set_pixel_run(d, static_cast<int>(X), static_cast<int>(ay), 0, dir.s, bits, width);
        }
        return;
    }
    for (int r = 0; r < rows; ++r) {
        const std::uint32_t bits = g.rows[static_cast<std::size_t>(r)];
        if (bits == 0) continue;
        for (int k = 0; k < width; ++k) {
            if (((bits >> (width - 1 - k)) & 1u) == 0) continue;
            const long long dx = k, dy = r - rows;
            const long long X = ax + dx * dir.c - dy * dir.s;
            const long long Y = ay + dx * dir.s + dy * dir.c;
            if (shadow_depth > 0) {
                set_colour(d, clamp_colour(st.shadow_colour));
                for (int i = 1; i <= shadow_depth; ++i) plot_dot(d, X + i, Y + i, bold);
                set_colour(d, clamp_colour(st.text_colour));
            }
            plot_dot(d, X, Y, bold);
        }
    }
}

// The first glyph of `ch`, through the TEXT drawer's index of the current font when given. An
// index entry is only taken when it still names a glyph of that character; anything else is
// searched for as always.
const Glyph* glyph_of(const TextState& st, const GlyphIndex* index, unsigned char ch) {
    if (index) {
        const int i = (*index)[ch];
        if (i >= 0 && static_cast<std::size_t>(i) < st.font.glyphs.size() &&
            st.font.glyphs[static_cast<std::size_t>(i)].character == ch)
            return &st.font.glyphs[static_cast<std::size_t>(i)];
    }
    return find_glyph(st.font, ch);
}

void draw_string_impl(Display& d, TextState& st, int x, int y, std::string_view text, int angle,
                      int spacing, int shadow_depth, bool bold, const GlyphIndex* index = nullptr) {
    const int remembered = get_colour(d);
    set_colour(d, clamp_colour(st.text_colour));
    const TextDirection dir = text_direction(angle);
    const long long pitch = static_cast<long long>(st.font.width) + spacing;
    const long long step_x = pitch * dir.c, step_y = pitch * dir.s;
    // A depth beyond the screen's size only costs time; nothing more of it can be seen.
    const int call_depth = std::clamp(shadow_depth, 0, SCREEN_WIDTH);
    int depth = call_depth;

    // Plain glyphs in the four directions go into a picture of the string's scan lines, set
    // before a colour changes, before a glyph drawn otherwise (with a shadow) and at the end.
    StringPicture picture;
    if (!bold) picture.start(d, st.font, x, y, dir, pitch, text.size());
    auto set_picture = [&] { picture.set(d); };

    long long ax = x, ay = y;
    move_to(d, x, y);
    long long n = 0;
    auto advance = [&] {
        ++n;
        ax = x + n * step_x;
        ay = y + n * step_y;
        constexpr long long kFar = 1 << 20;
        move_to(d, static_cast<int>(std::clamp(ax, -kFar, kFar)),
                static_cast<int>(std::clamp(ay, -kFar, kFar)));
    };

    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char ch = static_cast<unsigned char>(text[i]);
        if (ch == ' ') {
            advance();
            continue;
        }
        if (ch == '\'' && i + 1 < text.size()) {
            bool mark = true;
            switch (text[i + 1]) {
                case '*': st.shadow_colour = clamp_colour(st.shadow_colour + 1); break;
                case '/': st.shadow_colour = clamp_colour(st.shadow_colour - 1); break;
                case '+':
                    set_picture();
                    st.text_colour = clamp_colour(st.text_colour + 1);
                    set_colour(d, st.text_colour);
                    break;
                case '-':
                    set_picture();
                    st.text_colour = clamp_colour(st.text_colour - 1);
                    set_colour(d, st.text_colour);
                    break;
                case 'S': depth = call_depth; break;
                case 's': depth = 0; break;
                default: mark = false; break;
            }
            if (mark) {
                ++i;
                continue;
            }
        }
        if (const Glyph* g = glyph_of(st, index, ch)) {
            const auto at = static_cast<std::size_t>(g - st.font.glyphs.data());
            const int ink = index && at < st.text_glyph_ink.size() ? st.text_glyph_ink[at] : -1;
            if (depth > 0) set_picture();
            draw_glyph(d, st, *g, ax, ay, dir, depth, bold, ink, &picture);
            advance();
        }
        // A character the font lacks draws nothing and takes no room.
    }
    set_picture();
    set_colour(d, remembered);
}

}  // namespace

TextDirection text_direction(int angle) {
    // Whole turns make no difference, so 360 or -90 read as 0 and 270.
    const int a = ((angle % 360) + 360) % 360;
    switch (a) {
        case 0: return {1, 0};
        case 90: return {0, -1};
        case 180: return {-1, 0};
        case 270: return {0, 1};
        default: break;
    }
    const double r = -a / 180.0 * 3.14159;
    return {static_cast<int>(std::trunc(std::cos(r))), static_cast<int>(std::trunc(std::sin(r)))};
}

void draw_string(Display& d, TextState& st, int x, int y, std::string_view text, int angle,
                 int spacing, int shadow_depth) {
    draw_string_impl(d, st, x, y, text, angle, spacing, shadow_depth, false);
}

void draw_string_bold(Display& d, TextState& st, int x, int y, std::string_view text, int angle,
                      int spacing, int shadow_depth) {
    draw_string_impl(d, st, x, y, text, angle, spacing, shadow_depth, true);
}

TextFontChoice text_font_for_height(int h) {
    if (h <= 5) return {"5x3.fon", 5, 3};
    if (h <= 8) return {"8x5.fon", 8, 5};
    if (h <= 13) return {"13x8.fon", 13, 8};
    return {"20x12.fon", 20, 12};
}

int text_height_pixels(double height, const ScreenRect& area, const ViewWindow& fitted) {
    const double h = (area.y2 - area.y1) * height /
                     (static_cast<double>(fitted.y_max) - fitted.y_min + 0.000001);
    // Heights that do not fit a 16-bit pixel count (or are no number at all) are held at the
    // 16-bit range rather than overflowing the conversion.
    if (std::isnan(h)) return 0;
    return static_cast<int>(std::trunc(std::clamp(h, -32768.0, 32767.0)));
}

void release_text_fonts(TextState& st) {
    release_font(st.font);
    st.text_fonts.clear();
    st.loaded_text_font = 0;
}

namespace {

// Where each character's first glyph lies, so a text's characters are not searched for,
// and the ink pixels of each, which a glyph passed over off the screen is counted by.
void index_glyphs(const BitmapFont& font, GlyphIndex& index, std::vector<int>& ink) {
    index.fill(-1);
    ink.assign(font.glyphs.size(), 0);
    const int rows = std::clamp<int>(font.rows, 0, FONT_MAX_ROWS);
    const int width = std::clamp<int>(font.width, 0, FONT_MAX_WIDTH);
    for (std::size_t i = font.glyphs.size(); i-- > 0;) {
        index[font.glyphs[i].character] = static_cast<std::int16_t>(i);
        ink[i] = ink_pixels(font.glyphs[i], rows, width);
    }
}

// Within a pass only the TEXT drawer loads fonts, so a non-zero loaded_text_font names the
// class of the current font (the row count checks it).
bool current_is_text_font(const TextState& st) {
    return st.loaded_text_font != 0 && st.font.rows == st.loaded_text_font && !st.font.glyphs.empty();
}

// Makes the font of `choice` current. The one it replaces is kept when it is the TEXT
// drawer's own. A font never read before is loaded as always, with the same messages when it
// is missing or bad.
void use_text_font(TextState& st, const TextFontChoice& choice) {
    keep_current_text_font(st);
    if (auto kept = st.text_fonts.find(std::string_view(choice.file_name)); kept != st.text_fonts.end()) {
        st.font = std::move(kept->second.font);
        st.text_glyph_index = kept->second.index;
        st.text_glyph_ink = std::move(kept->second.ink);
        st.text_fonts.erase(kept);
        return;
    }
    load_font(st.font, choice.file_name, st.console);
    index_glyphs(st.font, st.text_glyph_index, st.text_glyph_ink);
}

}  // namespace

void keep_current_text_font(TextState& st) {
    if (current_is_text_font(st)) {
        KeptTextFont& kept = st.text_fonts[text_font_for_height(st.loaded_text_font).file_name];
        kept.font = std::move(st.font);
        kept.index = st.text_glyph_index;
        kept.ink = std::move(st.text_glyph_ink);
        st.font = BitmapFont{};
        st.text_glyph_ink.clear();
    }
    st.loaded_text_font = 0;
}

void select_text_font(TextState& st, int size_class) {
    if (size_class == st.loaded_text_font) return;
    use_text_font(st, text_font_for_height(size_class));
    st.loaded_text_font = size_class;
}

bool preload_text_fonts(TextState& st) {
    for (const int size_class : TEXT_FONT_CLASSES) {
        const char* name = text_font_for_height(size_class).file_name;
        auto it = st.text_fonts.find(std::string_view(name));
        if (it == st.text_fonts.end()) {
            KeptTextFont kept;
            if (current_is_text_font(st) && st.loaded_text_font == size_class) {
                kept.font = st.font;
            } else if (!try_load_font(kept.font, name)) {
                return false;
            }
            index_glyphs(kept.font, kept.index, kept.ink);
            it = st.text_fonts.emplace(name, std::move(kept)).first;
        }
        // A font whose rows are not its class would be read again at every change of size.
        const BitmapFont& font = it->second.font;
        if (font.rows != size_class || font.glyphs.empty()) return false;
    }
    return true;
}

namespace {
}  // namespace

void draw_text_entity(Display& d, TextState& st, const TextRecord& rec, int entity_colour,
                      bool fast, const ScreenRect& drawing_area, const ViewWindow& fitted_window) {
    st.text_colour = entity_colour;
    if (fast) return;
    const int h = text_height_pixels(rec.height, drawing_area, fitted_window);
    if (h == 0) return;
    const TextFontChoice choice = text_font_for_height(h);
    const int spacing = h - choice.width;
    select_text_font(st, choice.size_class);
    // The font can only draw the four right angles readably; a slanted TEXT is shown at the
    // nearest of them.
    double rot = std::isfinite(rec.rotation) ? std::fmod(static_cast<double>(rec.rotation), 360.0) : 0.0;
    const int angle = static_cast<int>(std::lround(rot / 90.0)) * 90;
    int px = 0, py = 0;
    world_to_pixel(d, rec.x, rec.y, px, py);
    draw_string_impl(d, st, px, py, field_string(rec.text, sizeof rec.text), angle, spacing, 0, false,
                     &st.text_glyph_index);
}

}  // namespace zelk
