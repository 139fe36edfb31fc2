// The HEADER section: limits, fill and grid modes, grid spacing, version and the three times.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "dxf/dxf_reader.h"
#include "dxf/numbers.h"

namespace zelk {
namespace {

// Keeps double-to-integer conversions defined for any value a file may hold.
double clamp_days(double v) {
    if (!std::isfinite(v)) return 0.0;
    if (v > 2147483647.0) return 2147483647.0;
    if (v < -2147483648.0) return -2147483648.0;
    return v;
}

// One group of the header variable `variable`, the group code `code` and the value in the
// current token. `first` is true for the variable's first group after its name.
void take_header_group(DxfReader& r, RecordKind variable, int code, bool first) {
    auto point = [&](float& x, float& y) {
        if (code == 10) x = r.tokens.float_value();
        if (code == 20) y = r.tokens.float_value();
    };
    switch (variable) {
        case RecordKind::LimMin: point(r.info.limits.x_min, r.info.limits.y_min); break;
        case RecordKind::LimMax: point(r.info.limits.x_max, r.info.limits.y_max); break;
        case RecordKind::FillMode:
            if (first && parse_int(r.token()) != 0) r.flags.bits |= DISPLAY_FILL;
            break;
        case RecordKind::GridMode:
            if (first && parse_int(r.token()) != 0) r.flags.bits |= DISPLAY_GRID;
            break;
        case RecordKind::GridUnit:
            // Taken only when $GRIDMODE, non-zero, came first.
            if (r.flags.has(DISPLAY_GRID)) point(r.info.grid_spacing_x, r.info.grid_spacing_y);
            break;
        case RecordKind::AcadVer:
            if (first) {
                const char* v = r.is("AC1006") ? "R10" : r.is("AC1009") ? "R11+" : "Unknown";
                set_field(r.info.version, v);
            }
            break;
        case RecordKind::TdCreate:
            if (first) set_field(r.info.created, format_date_time(r.tokens.double_value()));
            break;
        case RecordKind::TdUpdate:
            if (first) set_field(r.info.updated, format_date_time(r.tokens.double_value()));
            break;
        case RecordKind::TdInDwg:
            if (first) set_field(r.info.edit_time, format_elapsed(r.tokens.double_value()));
            break;
        default: break;
    }
}

// The dimension and leader settings, by name: they are not keywords, as nothing but the
// header names them. The setting the variable named by the current token fills, or null.
struct AnnotationVariable {
    double* target = nullptr;
    bool decimals = false;
};

AnnotationVariable annotation_variable(DxfReader& r) {
    AnnotationSettings& a = r.annotation;
    AnnotationVariable v;
    v.target = r.is("$DIMASZ")    ? &a.arrow_size
               : r.is("$DIMTXT")   ? &a.text_height
               : r.is("$DIMEXO")   ? &a.extension_offset
               : r.is("$DIMEXE")   ? &a.extension_beyond
               : r.is("$DIMGAP")   ? &a.text_gap
               : r.is("$DIMSCALE") ? &a.scale
                                   : nullptr;
    v.decimals = r.is("$DIMDEC");
    return v;
}

// The first value of an annotation variable, in the current token.
void take_annotation_value(DxfReader& r, const AnnotationVariable& v) {
    if (v.decimals) {
        r.annotation.decimals = std::clamp(parse_int(r.token()), 0, 8);
        return;
    }
    const double d = r.tokens.double_value();
    if (v.target && std::isfinite(d) && std::fabs(d) < 1e12) *v.target = std::fabs(d);
}

}  // namespace

void read_header_section(DxfReader& r) {
    // Group code and value in pairs: a variable's name is the value of a group 9, and its
    // groups run up to the next group 9. The section ends at its first group 0.
    RecordKind variable = RecordKind::Unknown;
    AnnotationVariable annotation;
    bool first = false;
    while (r.next()) {
        const bool group_0 = r.is("0");
        const int code = parse_int(r.token());
        if (!r.next()) return;
        if (group_0) return;
        if (code == 9) {
            variable = keyword_code(r.token());
            annotation = variable == RecordKind::Unknown ? annotation_variable(r) : AnnotationVariable{};
            first = true;
            continue;
        }
        take_header_group(r, variable, code, first);
        if (first) take_annotation_value(r, annotation);
        first = false;
    }
}

CalendarDate julian_to_date(std::int32_t j) {
    if (j < 2299604) return {};
    // 64-bit steps: 4 * j overflows 32 bits for day numbers no real drawing has.
    const std::int64_t t = 4 * static_cast<std::int64_t>(j) - 6884477;
    std::int64_t year = 100 * (t / 146097);
    const std::int64_t d = (t % 146097) / 4;
    const std::int64_t t2 = 4 * d + 3;
    year += t2 / 1461;
    const std::int64_t d2 = (t2 % 1461) / 4 + 1;
    const std::int64_t t3 = 5 * d2 - 3;
    const std::int64_t m = t3 / 153 + 1;
    CalendarDate date;
    date.day = static_cast<int>((t3 % 153) / 5 + 1);
    date.month = static_cast<int>(m < 11 ? m + 2 : m - 10);
    date.year = static_cast<int>(year + m / 11);
    return date;
}

std::string format_date_time(double v) {
    v = clamp_days(v);
    const double i = std::trunc(v);
    const double f = v - i;
    const CalendarDate date = julian_to_date(static_cast<std::int32_t>(i));
    const double h = f * 24.0;
    const int hours = static_cast<int>(h);
    const double m = (h - hours) * 60.0;
    const int minutes = static_cast<int>(m);
    const int seconds = static_cast<int>((m - minutes) * 60.0);
    char text[80];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d  %02d-%02d-%d", hours, minutes, seconds, date.month, date.day,
                  date.year);
    return text;
}

std::string format_elapsed(double v) {
    v = clamp_days(v);
    const double i = std::trunc(v);
    const double f = v - i;
    const double h = f * 24.0;
    // The hour count is 64-bit: editing times of more than 1365 days are shown in full.
    const long long hours = static_cast<long long>(i * 24.0) + static_cast<long long>(h);
    const double m = (h - std::trunc(h)) * 60.0;
    const int minutes = static_cast<int>(m);
    const int seconds = static_cast<int>((m - minutes) * 60.0);
    char text[80];
    std::snprintf(text, sizeof text, "%02lld:%02d:%02d", hours, minutes, seconds);
    return text;
}

}  // namespace zelk
