// Buffered reading and writing of drawing record files, so that neither side makes a system
// call per record. Neither class owns its FILE.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "records/records.h"

namespace zelk {

// A write to a named record file failed (disk full, I/O error): the run cannot go on.
struct WriteFailure {
    std::string file;  // the name the user knows, such as "out.rdx"
    int error = 0;     // errno of the failed write
};

// How a record writer gets its buffers to the file.
enum class RecordWriting {
    InLine,      // the caller writes each full buffer itself
    Background,  // a thread of the writer's own writes full buffers while the caller goes on
};

// The entity being converted, as its groups are read: its own style, its layer, whether it
// is kept at all. A record writer given one (begin_entity) puts a style record before the
// entity's first record when the entity's style is not the one in force in its file, and
// drops the entity's records when it is not kept.
struct EntityInProgress {
    StyleRecord style;                // its layer field left empty
    char layer[32]{};                 // group 8, for an INSERT's style
    bool layer_for_inserts = false;   // an INSERT's style names its layer
    bool discard = false;             // not drawn in the model view (paper space)
    bool styled = false;              // style or layer set: it may differ from BYLAYER
};

class RecordWriter {
public:
    // A null file discards everything written: used when a block file cannot be created,
    // so the block's entities are still read but go nowhere. With a `name`, a failed write
    // throws WriteFailure (in the background mode at the next buffer handed over, or at
    // flush()); without one it only sets failed(). The background mode starts its thread
    // when the first buffer is full (less is written in line) and keeps at most
    // BACKGROUND_BUFFERS buffers: the caller waits when the file is slower than the records.
    // `after_write`, in the background mode, is called on the writer's thread after each
    // buffer it wrote, with the part of the file the buffer filled (offset and size).
    using AfterWrite = std::function<void(std::uint64_t offset, std::size_t size)>;
    explicit RecordWriter(std::FILE* file, std::string name = {}, RecordWriting mode = RecordWriting::InLine,
                          AfterWrite after_write = {});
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
    // Buffer sizes: every buffer handed to the thread costs a wake-up of the other thread,
    // which is dear, so the background mode hands over large ones.
    static constexpr std::size_t BUFFER_SIZE = 256 * 1024;
    static constexpr std::size_t BACKGROUND_BUFFER_SIZE = 512 * 1024;
    static constexpr int BACKGROUND_BUFFERS = 3;
    // Buffered: flush before anyone reads the file. Every byte handed over is then written.
    void flush();
    // True once a write to the file has failed (disk full and the like).
    bool failed() const { return failed_; }
    // The entity whose records come next, until end_entity(); it must outlive the calls.
    void begin_entity(const EntityInProgress* entity) {
        entity_ = entity;
        style_pending_ = entity != nullptr;
    }
    void end_entity() { begin_entity(nullptr); }
    // The style the records written so far leave in force.
    const StyleRecord& style_in_force() const { return style_in_force_; }

private:
    bool discarding() const { return entity_ != nullptr && entity_->discard; }
    void write_entity_style(RecordKind kind);
    struct Background;
    // Writes the buffer's bytes, or hands them to the thread; `full` when the buffer is full
    // and writing goes on, which starts the thread in the background mode.
    void send_buffer(bool full);
    bool start_thread();
    void fail(int error);
    std::FILE* file_;
    std::string name_;
    std::vector<std::uint8_t> buffer_;
    std::size_t capacity_;  // of every buffer
    std::size_t used_ = 0;  // bytes of buffer_ waiting to be written
    bool failed_ = false;
    std::unique_ptr<Background> background_;
    const EntityInProgress* entity_ = nullptr;
    bool style_pending_ = false;
    StyleRecord style_in_force_;
    bool bylayer_in_force_ = true;  // style_in_force_ is BYLAYER for both, no layer
    std::vector<std::uint8_t> discarded_;  // room that claim() gives a dropped entity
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
