// The HEADER section: limits, fill and grid modes, grid spacing, version and the three times.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "dxf/dxf_reader.h"
#include "dxf/numbers.h"

namespace zelk {
namespace {

void read_mode_variable(DxfReader& r, std::uint8_t bit) {
    if (!r.next() || !r.next()) return;
    if (parse_int(r.token()) != 0) r.flags.bits |= bit;
    r.next();  // the next variable's group code 9
}

// The value of a date variable: group code, then the value, as a double.
bool read_date_value(DxfReader& r, double& value) {
    if (!r.next() || !r.next()) return false;
    value = r.tokens.double_value();
    return true;
}

// Keeps double-to-integer conversions defined for any value a file may hold.
double clamp_days(double v) {
    if (!std::isfinite(v)) return 0.0;
    if (v > 2147483647.0) return 2147483647.0;
    if (v < -2147483648.0) return -2147483648.0;
    return v;
}

// The dimension and leader settings, by name: they are not keywords, as nothing but the
// header names them. Entered with the name in the current token; leaves its value there.
void read_annotation_variable(DxfReader& r) {
    AnnotationSettings& a = r.annotation;
    double* target = r.is("$DIMASZ")    ? &a.arrow_size
                     : r.is("$DIMTXT")   ? &a.text_height
                     : r.is("$DIMEXO")   ? &a.extension_offset
                     : r.is("$DIMEXE")   ? &a.extension_beyond
                     : r.is("$DIMGAP")   ? &a.text_gap
                     : r.is("$DIMSCALE") ? &a.scale
                                         : nullptr;
    const bool decimals = r.is("$DIMDEC");
    if (!target && !decimals) return;
    if (!r.next() || !r.next()) return;
    const double v = r.tokens.double_value();
    if (decimals) {
        a.decimals = std::clamp(parse_int(r.token()), 0, 8);
    } else if (std::isfinite(v) && std::fabs(v) < 1e12) {
        *target = std::fabs(v);
    }
}

}  // namespace

void read_point_variable(DxfReader& r, float& x, float& y) {
    if (!r.next()) return;
    // A point variable ends at the next variable's "9"; the last variable of the header ends
    // at "ENDSEC" instead, which is left for the section loop.
    while (!r.is("9") && !r.is("ENDSEC")) {
        if (r.is("10") || r.is("20")) {
            const bool is_x = r.is("10");
            if (!r.next()) return;
            (is_x ? x : y) = r.tokens.float_value();
        }
        if (!r.next()) return;
    }
}

void read_header_section(DxfReader& r) {
    if (!r.next()) return;
    RecordKind k = keyword_code(r.token());
    while (k != RecordKind::EndSection) {
        double value = 0.0;
        switch (k) {
            case RecordKind::LimMin: read_point_variable(r, r.info.limits.x_min, r.info.limits.y_min); break;
            case RecordKind::LimMax: read_point_variable(r, r.info.limits.x_max, r.info.limits.y_max); break;
            case RecordKind::FillMode: read_mode_variable(r, DISPLAY_FILL); break;
            case RecordKind::GridMode: read_mode_variable(r, DISPLAY_GRID); break;
            case RecordKind::GridUnit:
                // Taken only when $GRIDMODE, non-zero, came first.
                if (r.flags.has(DISPLAY_GRID)) read_point_variable(r, r.info.grid_spacing_x, r.info.grid_spacing_y);
                break;
            case RecordKind::AcadVer:
                if (r.next() && r.next()) {
                    const char* v = r.is("AC1006") ? "R10" : r.is("AC1009") ? "R11+" : "Unknown";
                    set_field(r.info.version, v);
                }
                break;
            case RecordKind::TdCreate:
                if (read_date_value(r, value)) set_field(r.info.created, format_date_time(value));
                break;
            case RecordKind::TdUpdate:
                if (read_date_value(r, value)) set_field(r.info.updated, format_date_time(value));
                break;
            case RecordKind::TdInDwg:
                if (read_date_value(r, value)) set_field(r.info.edit_time, format_elapsed(value));
                break;
            default: read_annotation_variable(r); break;
        }
        if (r.at_end() || r.is("ENDSEC")) return;
        if (!r.next()) return;
        k = keyword_code(r.token());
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
