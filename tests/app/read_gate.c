/* Preloaded into the program by the signal tests, so that the moment of the signal is certain.
 * Reads of the one file whose inode ZELK_GATE_INODE names wait at a gate, the FIFO ZELK_GATE:
 * each read takes one byte from the gate first and then reads at most 4096 bytes of the file.
 * The test feeds the gate byte by byte; once it closes the gate, reading goes on freely. A
 * signal that interrupts the wait makes the read return nothing, as an interrupted read does. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

typedef size_t (*fread_fn)(void*, size_t, size_t, FILE*);

size_t fread(void* ptr, size_t size, size_t count, FILE* stream) {
    static fread_fn real = NULL;
    static int gate = -1;
    static int gate_closed = 0;
    if (real == NULL) real = (fread_fn)dlsym(RTLD_NEXT, "fread");
    const char* inode = getenv("ZELK_GATE_INODE");
    const char* gate_path = getenv("ZELK_GATE");
    struct stat st;
    if (!gate_closed && inode != NULL && gate_path != NULL && fstat(fileno(stream), &st) == 0 &&
        (unsigned long long)st.st_ino == strtoull(inode, NULL, 10)) {
        if (gate < 0) gate = open(gate_path, O_RDONLY);
        if (gate < 0) return 0; /* interrupted while waiting for the test to open its end */
        char c;
        const ssize_t got = read(gate, &c, 1);
        if (got < 0) return 0; /* interrupted by a signal */
        if (got == 0) gate_closed = 1;
        else if (size * count > 4096 && size > 0) count = 4096 / size;
    }
    return real(ptr, size, count, stream);
}
