// What the programs do first, before any file is opened: standard streams that were closed are
// put on /dev/null, so no drawing or record file can take descriptor 0, 1 or 2; and SIGINT,
// SIGTERM and SIGHUP are noted (records/interrupt.h) instead of ending the program on the spot.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace zelk {

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed. False when one could
// not be opened (the program should then end: it would write its records to the console).
bool open_missing_standard_streams();

// The first of these signals is noted for the loops to see; the system call it interrupts
// returns instead of restarting, so a blocked read ends too.
void install_interrupt_handlers();

// Opens the drawing for reading. The open never waits (a FIFO without a writer), and anything
// but a regular file (a FIFO, a device, a socket, a directory) is refused. Null on failure.
std::FILE* open_drawing(const std::string& name);

// Makes a fresh directory of the run's own (mode 700) in the system's temporary directory
// ($TMPDIR or /tmp); returns its path ending in '/', or an empty string when none can be made.
// The process holds a lock on it until it is removed (or the process and its children end),
// and first removes the scratch directories of earlier runs that were killed outright.
std::string make_scratch_directory();
// Removes a directory made above with the files in it; links in it are removed, not followed.
void remove_scratch_directory(const std::string& path);
// Removes the scratch directories in `base` that no living process holds: those of runs that
// were killed outright. Only this user's, marked as scratch directories.
void remove_stale_scratch_directories(const std::string& base);
// For a helper forked by a directory's maker: closes the helper's copies of the locks, so
// that they are held only by the maker and its other children.
void drop_inherited_scratch_locks();
// Waits until no process holds the lock of the scratch directory `path` (its maker and the
// children it made are gone), then removes it, if it is still there.
void remove_scratch_directory_when_free(const std::string& path);

// Creates a new, empty file beside "out.rdx" in `directory` (empty: the current one) under a
// temporary name, open for writing and reading, without ever following a link; the caller
// renames it into place. Null on failure, with errno set; `temp_path` names the file made.
std::FILE* create_records_file(const std::string& directory, std::string& temp_path);

// For the record writer's thread (records/record_io.h): on a file system that writes a new
// file out at the moment it replaces an old one by rename (ext4 does, so that a crash never
// leaves it empty), starting that writing for each part as it is written takes it off the
// rename, which the main thread waits for. Empty where the rename would not write it out.
std::function<void(std::uint64_t offset, std::size_t size)> early_write_out(std::FILE* file);

}  // namespace zelk
