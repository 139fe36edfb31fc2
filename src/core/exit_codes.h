// The programs' exit codes, one list for every room. 0 to 5 are the viewer's documented ones;
// 6 and 7 replace the silent status 0 of the converter's and the font loader's immediate
// ends; a signal ends the run with 128 + its number.
#pragma once

namespace zelk {

constexpr int EXIT_OK = 0;
constexpr int EXIT_CANNOT_READ = 1;    // the drawing cannot be opened or read
constexpr int EXIT_CANNOT_WRITE = 2;   // "out.rdx", a block file or a picture cannot be written
constexpr int EXIT_NO_MOUSE = 3;
constexpr int EXIT_NOT_DXF = 4;        // no section was converted
constexpr int EXIT_NO_DISPLAY = 5;     // no 640x480 16-colour display
constexpr int EXIT_CONVERSION = 6;     // the converter cannot go on
constexpr int EXIT_FONT = 7;           // a font file is missing or damaged
constexpr int EXIT_TOO_SLOW = 8;       // zelk-render: a thumbnail not done in time
constexpr int EXIT_USAGE = 64;         // a bad command line
constexpr int SIGNAL_STATUS_BASE = 128;

}  // namespace zelk
