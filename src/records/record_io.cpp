#include "records/record_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace zelk {
namespace {
constexpr std::size_t kBufferSize = 256 * 1024;
}

RecordWriter::RecordWriter(std::FILE* file, std::string name)
    : file_(file), name_(std::move(name)), buffer_(kBufferSize) {}

RecordWriter::~RecordWriter() {
    // Never throws from here: a failure already reported, or one met now, only marks the writer.
    name_.clear();
    if (!failed_) flush();
}

void RecordWriter::fail() {
    const int error = errno;
    failed_ = true;
    used_ = 0;
    if (!name_.empty()) throw WriteFailure{name_, error};
}

void RecordWriter::write_kind(RecordKind kind) {
    const std::uint8_t byte = static_cast<std::uint8_t>(kind);
    write(&byte, 1);
}

void RecordWriter::write(const std::uint8_t* data, std::size_t size) {
    if (file_ == nullptr) return;
    if (used_ + size > kBufferSize) flush();
    if (size >= kBufferSize) {
        if (std::fwrite(data, 1, size, file_) != size) fail();
        return;
    }
    std::memcpy(buffer_.data() + used_, data, size);
    used_ += size;
}

std::uint8_t* RecordWriter::claim(std::size_t size) {
    // Without a file the bytes go nowhere: the start of the unused buffer takes them.
    if (file_ == nullptr) return buffer_.data();
    if (used_ + size > kBufferSize) flush();
    std::uint8_t* const room = buffer_.data() + used_;
    used_ += size;
    return room;
}

void RecordWriter::flush() {
    if (file_ == nullptr) return;
    if (used_ > 0) {
        const std::size_t size = std::exchange(used_, 0);
        if (std::fwrite(buffer_.data(), 1, size, file_) != size) fail();
    }
    if (std::fflush(file_) != 0) fail();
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
