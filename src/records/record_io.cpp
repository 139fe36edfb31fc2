#include "records/record_io.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <utility>

#include "core/worker.h"

namespace zelk {
namespace {
constexpr std::size_t kBufferSize = RecordWriter::BUFFER_SIZE;
}

// The writer's thread and the buffers it passes back and forth. The caller fills one buffer
// while the thread writes the others: full ones wait in `full`, written ones in `spare`.
struct RecordWriter::Background {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::pair<std::vector<std::uint8_t>, std::size_t>> full;
    std::vector<std::vector<std::uint8_t>> spare;
    bool writing = false;  // the thread holds a buffer
    bool stop = false;
    int error = 0;  // errno of the first failed write; later buffers are dropped
    std::thread thread;
    AfterWrite after_write;
    std::uint64_t written = 0;  // the file's offset after the bytes written

    void run(std::FILE* file) {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return stop || !full.empty(); });
            if (full.empty()) return;
            auto [buffer, size] = std::move(full.front());
            full.pop_front();
            writing = true;
            const bool dropped = error != 0;
            lock.unlock();
            int failure = 0;
            if (!dropped && std::fwrite(buffer.data(), 1, size, file) != size) failure = errno != 0 ? errno : EIO;
            if (!dropped && failure == 0 && after_write) {
                // What the FILE keeps of the buffer goes to the file too, for the hook to see.
                if (std::fflush(file) != 0) failure = errno != 0 ? errno : EIO;
                else after_write(written, size);
            }
            written += size;
            lock.lock();
            writing = false;
            if (error == 0) error = failure;
            spare.push_back(std::move(buffer));
            changed.notify_all();
        }
    }
};

RecordWriter::RecordWriter(std::FILE* file, std::string name, RecordWriting mode, AfterWrite after_write)
    : file_(file), name_(std::move(name)) {
    const bool background = mode == RecordWriting::Background && file_ != nullptr;
    capacity_ = background ? BACKGROUND_BUFFER_SIZE : kBufferSize;
    buffer_.resize(capacity_);
    if (!background) return;
    background_ = std::make_unique<Background>();
    background_->after_write = std::move(after_write);
}

bool RecordWriter::start_thread() {
    // Made when the first buffer is full: a file that fits in one is written in line, without
    // the cost of a thread (dear on a loaded machine) for so little.
    Background& b = *background_;
    if (b.thread.joinable()) return true;
    const long start = std::ftell(file_);
    b.written = start > 0 ? static_cast<std::uint64_t>(start) : 0;
    try {
        for (int i = 1; i < BACKGROUND_BUFFERS; ++i) b.spare.emplace_back(capacity_);
        b.thread = start_worker([this] { background_->run(file_); });
        return true;
    } catch (const std::exception&) {
        background_.reset();  // no thread (or no memory) to be had: the buffers are written in line
        return false;
    }
}

RecordWriter::~RecordWriter() {
    // Never throws from here: a failure already reported, or one met now, only marks the writer.
    name_.clear();
    if (!failed_) flush();
    if (background_ && background_->thread.joinable()) {
        {
            std::lock_guard lock(background_->mutex);
            background_->stop = true;
        }
        background_->changed.notify_all();
        background_->thread.join();
    }
}

void RecordWriter::fail(int error) {
    failed_ = true;
    used_ = 0;
    if (!name_.empty()) throw WriteFailure{name_, error};
}

void RecordWriter::write_entity_style(RecordKind kind) {
    style_pending_ = false;
    // Most entities have no style of their own, in files that have none in force.
    if (!entity_->styled && bylayer_in_force_) return;
    StyleRecord wanted = entity_->style;
    if (kind == RecordKind::Insert && entity_->layer_for_inserts)
        std::memcpy(wanted.layer, entity_->layer, sizeof wanted.layer);
    if (same_style(wanted, style_in_force_)) return;
    style_in_force_ = wanted;
    bylayer_in_force_ = same_style(wanted, StyleRecord{});
    std::uint8_t bytes[1 + kStyleRecordSize];
    bytes[0] = static_cast<std::uint8_t>(RecordKind::Style);
    encode(wanted, bytes + 1);
    write(bytes, sizeof bytes);
}

void RecordWriter::write_kind(RecordKind kind) {
    if (discarding()) return;
    if (style_pending_) write_entity_style(kind);
    const std::uint8_t byte = static_cast<std::uint8_t>(kind);
    write(&byte, 1);
}

void RecordWriter::write(const std::uint8_t* data, std::size_t size) {
    if (file_ == nullptr || discarding()) return;
    while (size > 0) {
        if (used_ == capacity_) send_buffer(true);
        const std::size_t take = std::min(size, capacity_ - used_);
        std::memcpy(buffer_.data() + used_, data, take);
        used_ += take;
        data += take;
        size -= take;
    }
}

std::uint8_t* RecordWriter::claim(std::size_t size) {
    // Without a file the bytes go nowhere: the start of the unused buffer takes them.
    if (file_ == nullptr) return buffer_.data();
    if (discarding()) {
        if (discarded_.size() < size) discarded_.resize(size);
        return discarded_.data();
    }
    if (used_ + size > capacity_) send_buffer(true);
    std::uint8_t* const room = buffer_.data() + used_;
    used_ += size;
    return room;
}

void RecordWriter::send_buffer(bool full) {
    if (used_ == 0) return;
    const bool thread = background_ && (background_->thread.joinable() || (full && start_thread()));
    const std::size_t size = std::exchange(used_, 0);
    if (!thread) {
        if (std::fwrite(buffer_.data(), 1, size, file_) != size) fail(errno);
        return;
    }
    Background& b = *background_;
    int error = 0;
    {
        std::unique_lock lock(b.mutex);
        b.full.emplace_back(std::move(buffer_), size);
        b.changed.notify_all();
        // A spare buffer always comes back, written or dropped, so the caller always has one.
        b.changed.wait(lock, [&] { return !b.spare.empty(); });
        buffer_ = std::move(b.spare.back());
        b.spare.pop_back();
        error = b.error;
    }
    if (error != 0 && !failed_) fail(error);
}

void RecordWriter::flush() {
    if (file_ == nullptr) return;
    send_buffer(false);
    if (background_ && background_->thread.joinable()) {
        Background& b = *background_;
        int error = 0;
        {
            std::unique_lock lock(b.mutex);
            b.changed.wait(lock, [&] { return b.full.empty() && !b.writing; });
            error = b.error;
        }
        if (error != 0) {
            if (!failed_) fail(error);
            return;
        }
    }
    // The thread is idle now: the FILE is the caller's alone.
    if (std::fflush(file_) != 0) fail(errno);
}

RecordReader::RecordReader(std::FILE* file) : file_(file), buffer_(kBufferSize) {}

RecordReader::RecordReader(std::FILE* file, std::size_t buffer_size)
    : file_(file), buffer_(buffer_size > 0 ? buffer_size : 1) {}

bool RecordReader::refill() {
    if (file_ == nullptr) return false;
    pos_ = 0;
    end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    return end_ > 0;
}

int RecordReader::read_kind() {
    if (pos_ == end_ && !refill()) return -1;
    return buffer_[pos_++];
}

bool RecordReader::read_exact(std::uint8_t* dst, std::size_t n) {
    while (n > 0) {
        if (pos_ == end_ && !refill()) return false;
        const std::size_t take = std::min(n, end_ - pos_);
        std::memcpy(dst, buffer_.data() + pos_, take);
        pos_ += take;
        dst += take;
        n -= take;
    }
    return true;
}

void RecordReader::reset() { pos_ = end_ = 0; }

}  // namespace zelk
