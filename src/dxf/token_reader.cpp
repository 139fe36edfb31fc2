#include "dxf/token_reader.h"

#include "core/interrupt.h"
#include "core/worker.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace zelk {
namespace {
constexpr std::size_t kInputBuffer = DxfInput::BUFFER_SIZE;
}

// The read-ahead thread fills the spare buffer while the caller converts the current one; the
// two are swapped at each refill.
struct DxfInput::ReadAhead {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::uint8_t> spare;  // the buffer the thread may fill next, or has filled
    bool spare_empty = true;          // the thread's to fill
    bool spare_full = false;          // the caller's to take
    std::size_t spare_size = 0;
    bool spare_error = false;  // the read that gave the size failed
    bool stop = false;
    std::thread thread;

    void run(std::FILE* file, std::size_t chunk) {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return stop || spare_empty; });
            if (stop) return;
            spare_empty = false;
            std::uint8_t* const data = spare.data() + 1;
            lock.unlock();
            const std::size_t n = std::fread(data, 1, chunk, file);
            const bool error = n == 0 && std::ferror(file) != 0;
            lock.lock();
            spare_size = n;
            spare_error = error;
            spare_full = true;
            changed.notify_all();
            if (n == 0) return;  // the end of the file, or a failed read: nothing more comes
        }
    }
};

// Every buffer ends with a sentinel byte 0x1A after its data, so the scanning loops need no
// bounds test: meeting 0x1A, they look whether it is the sentinel or a real end of input.
// PARSE_PADDING more bytes after the sentinel let the number conversion read ahead.
DxfInput::DxfInput(std::FILE* file, bool read_ahead)
    : file_(file), chunk_(read_ahead && file != nullptr ? READ_AHEAD_SIZE : kInputBuffer),
      storage_(1 + chunk_ + 1 + PARSE_PADDING) {
    data_ = storage_.data() + 1;
    data_[0] = 0x1A;
    if (chunk_ == kInputBuffer) return;
    ahead_ = std::make_unique<ReadAhead>();
    ahead_->spare.resize(storage_.size());
    try {
        ahead_->thread = start_worker([this] { ahead_->run(file_, chunk_); });
    } catch (const std::system_error&) {
        ahead_.reset();  // no thread to be had: the caller reads for itself
    }
}

DxfInput::DxfInput(std::string_view text) : storage_(1 + text.size() + 1 + PARSE_PADDING) {
    data_ = storage_.data() + 1;
    std::memcpy(data_, text.data(), text.size());
    end_ = text.size();
    data_[end_] = 0x1A;
}

DxfInput::~DxfInput() { stop_reading(); }

void DxfInput::stop_reading() {
    if (!ahead_) return;
    {
        std::lock_guard lock(ahead_->mutex);
        ahead_->stop = true;
    }
    ahead_->changed.notify_all();
    ahead_->thread.join();
    ahead_.reset();
    input_ended_ = true;
}

std::size_t DxfInput::take_read_ahead() {
    ReadAhead& a = *ahead_;
    std::unique_lock lock(a.mutex);
    // The thread never takes the signals: a wait for a slow source looks at them now and then.
    while (!a.changed.wait_for(lock, std::chrono::milliseconds(50), [&] { return a.spare_full; }))
        leave_if_interrupted();
    a.spare_full = false;
    if (a.spare_error) read_error_ = true;
    const std::size_t n = a.spare_size;
    if (n == 0) return 0;  // the current buffer stays: the caller may still point into it
    std::swap(storage_, a.spare);
    a.spare_empty = true;
    a.changed.notify_all();
    return n;
}

bool DxfInput::refill() {
    if (file_ == nullptr || finished_ || input_ended_) return false;
    // A long conversion, or one waiting for a slow source, ends here when a signal asks.
    leave_if_interrupted();
    const std::uint8_t last = end_ > 0 ? data_[end_ - 1] : data_[-1];
    pos_ = 0;
    if (ahead_) {
        end_ = take_read_ahead();
        data_ = storage_.data() + 1;
    } else {
        end_ = std::fread(data_, 1, chunk_, file_);
        if (end_ == 0 && std::ferror(file_)) read_error_ = true;
    }
    leave_if_interrupted();
    data_[-1] = last;
    data_[end_] = 0x1A;
    if (end_ == 0) {
        input_ended_ = true;
        return false;
    }
    return true;
}

bool DxfInput::owns(const char* p) const {
    const char* const base = reinterpret_cast<const char*>(storage_.data());
    return p >= base && p < base + storage_.size();
}

void DxfInput::keep_line(const char*& view, std::size_t length, char* copy) const {
    // The buffer is about to be refilled: a line still standing in it moves to the copy.
    if (owns(view)) {
        std::memmove(copy, view, length);
        view = copy;
    }
}

bool DxfInput::scan_line(const char*& view, std::size_t& length, char* copy, std::size_t capacity) {
    if (finished_) return false;
    if (pos_ >= end_) {
        keep_line(view, length, copy);  // without a new line, the previous one stays
        if (!refill()) {
            finished_ = true;
            return false;
        }
    }
    const std::uint8_t* p = data_ + pos_;
    if (*p == 0x1A) {  // a real one: the sentinel lies at end_, and pos_ is below it
        finished_ = true;
        pos_ = static_cast<std::size_t>(p - data_);
        return false;
    }
    // The line's bytes. They are used where they stand in the buffer, unless the line runs
    // across a refill; then its first `capacity` bytes are copied.
    const std::uint8_t* start = p;
    p = find_line_end(p);
    bool copied = false;
    std::size_t n = 0;
    while (*p == 0x1A && p == data_ + end_) {  // the buffer's end within the line
        const std::size_t piece = static_cast<std::size_t>(p - start);
        if (!copied) {
            n = std::min(piece, capacity);
            std::memmove(copy, start, n);
            copied = true;
        } else {
            const std::size_t take = std::min(piece, capacity - n);
            std::memcpy(copy + n, start, take);
            n += take;
        }
        if (!refill()) {
            finished_ = true;
            view = copy;
            length = n;
            return true;  // the last line, without a line end
        }
        start = p = data_;
        p = find_line_end(p);
    }
    if (copied) {
        const std::size_t take = std::min(static_cast<std::size_t>(p - start), capacity - n);
        std::memcpy(copy + n, start, take);
        n += take;
        view = copy;
        length = n;
    } else {
        view = reinterpret_cast<const char*>(start);
        length = std::min(static_cast<std::size_t>(p - start), capacity);
    }
    // The line end: LF, CR LF (whose LF may start the next buffer) or a lone CR; a 0x1A ends
    // the input after this line.
    if (*p == 0x1A) {
        finished_ = true;
    } else if (*p == '\n') {
        ++p;
    } else {  // a CR
        ++p;
        if (p == data_ + end_) {
            keep_line(view, length, copy);
            if (refill()) {
                p = data_;
                if (*p == '\n') ++p;
            } else {
                finished_ = true;
            }
        } else if (*p == '\n') {
            ++p;
        }
    }
    pos_ = static_cast<std::size_t>(p - data_);
    return true;
}

RecordKind keyword_code(std::string_view token) {
    static constexpr std::array<std::pair<std::string_view, RecordKind>, 47> kKeywords{{
        {"LINE", RecordKind::Line},           {"POLYLINE", RecordKind::Polyline},
        {"TEXT", RecordKind::Text},           {"CIRCLE", RecordKind::Circle},
        {"ARC", RecordKind::Arc},             {"TRACE", RecordKind::Trace},
        {"SOLID", RecordKind::Solid},         {"POINT", RecordKind::Point},
        {"INSERT", RecordKind::Insert},       {"EOF", RecordKind::EndOfFile},
        {"ENDSEC", RecordKind::EndSection},   {"ENDBLK", RecordKind::EndBlock},
        {"BLOCK", RecordKind::Block},         {"LTYPE", RecordKind::Ltype},
        {"LAYER", RecordKind::Layer},         {"$LIMMIN", RecordKind::LimMin},
        {"$LIMMAX", RecordKind::LimMax},      {"$FILLMODE", RecordKind::FillMode},
        {"$GRIDMODE", RecordKind::GridMode},  {"$GRIDUNIT", RecordKind::GridUnit},
        {"$ACADVER", RecordKind::AcadVer},    {"$TDCREATE", RecordKind::TdCreate},
        {"$TDUPDATE", RecordKind::TdUpdate},  {"$TDINDWG", RecordKind::TdInDwg},
        {"3DFACE", RecordKind::Face3d},       {"3DLINE", RecordKind::Line},  // older drawings' 3-D line
        {"LWPOLYLINE", RecordKind::LwPolyline}, {"ELLIPSE", RecordKind::Ellipse},
        {"SPLINE", RecordKind::Spline},       {"HELIX", RecordKind::Spline},
        {"MTEXT", RecordKind::MText},
        {"DIMENSION", RecordKind::Dimension}, {"ARC_DIMENSION", RecordKind::Dimension},
        {"LEADER", RecordKind::Leader},
        {"MULTILEADER", RecordKind::MultiLeader}, {"MLEADER", RecordKind::MultiLeader},
        {"ATTRIB", RecordKind::Attrib},       {"ATTDEF", RecordKind::Attdef},
        {"RAY", RecordKind::Ray},             {"XLINE", RecordKind::XLine},
        {"MLINE", RecordKind::MLine},         {"WIPEOUT", RecordKind::Wipeout},
        {"IMAGE", RecordKind::Image},         {"ACAD_TABLE", RecordKind::AcadTable},
        {"TOLERANCE", RecordKind::Tolerance}, {"SHAPE", RecordKind::Shape},
        {"HATCH", RecordKind::Hatch},
    }};
    // Most tokens are numbers; no keyword starts with a digit but 3DFACE and 3DLINE.
    if (token.empty() || (token[0] >= '0' && token[0] <= '9' && token[0] != '3')) return RecordKind::Unknown;
    for (const auto& [word, kind] : kKeywords) {
        if (word == token) return kind;
    }
    return RecordKind::Unknown;
}

}  // namespace zelk
