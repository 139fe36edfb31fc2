// Buffered reading and writing of drawing record files, so that neither side makes a system
// call per record. Neither class owns its FILE.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "records/records.h"

namespace zelk {

// A write to a named record file failed (disk full, I/O error): the run cannot go on.
struct WriteFailure {
    std::string file;  // the name the user knows, such as "out.rdx"
    int error = 0;     // errno of the failed write
};

class RecordWriter {
public:
    // A null file discards everything written: used when a block file cannot be created,
    // so the block's entities are still read but go nowhere. With a `name`, a failed write
    // throws WriteFailure at once; without one it only sets failed().
    explicit RecordWriter(std::FILE* file, std::string name = {});
    ~RecordWriter();
    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;

    void write_kind(RecordKind kind);
    void write(const std::uint8_t* data, std::size_t size);
    // Room for the next `size` bytes of the file, for encoding a record in place instead of
    // copying it: every byte of it must be written before the next call. At most
    // RECORD_CLAIM_LIMIT bytes.
    std::uint8_t* claim(std::size_t size);
    static constexpr std::size_t RECORD_CLAIM_LIMIT = 64 * 1024;
    // Buffered: flush before anyone reads the file.
    void flush();
    // True once a write to the file has failed (disk full and the like).
    bool failed() const { return failed_; }

private:
    void fail();
    std::FILE* file_;
    std::string name_;
    std::vector<std::uint8_t> buffer_;
    std::size_t used_ = 0;  // bytes of buffer_ waiting to be written
    bool failed_ = false;
};

class RecordReader {
public:
    // Reads ahead from the FILE's current position; after rewinding the FILE, call reset()
    // (or make a new reader), since buffered bytes belong to the old position.
    explicit RecordReader(std::FILE* file);
    // With a read-ahead buffer of `buffer_size` bytes (at least 1): the renderer opens a block
    // file for every INSERT it draws, and those files are small.
    RecordReader(std::FILE* file, std::size_t buffer_size);
    RecordReader(const RecordReader&) = delete;
    RecordReader& operator=(const RecordReader&) = delete;

    // Next byte 0..255, -1 at the end of the file.
    int read_kind();
    // False (and nothing more) when the file ends first.
    bool read_exact(std::uint8_t* dst, std::size_t n);
    // Forgets the read-ahead bytes.
    void reset();

private:
    bool refill();
    std::FILE* file_;
    std::vector<std::uint8_t> buffer_;
    std::size_t pos_ = 0, end_ = 0;
};

}  // namespace zelk
