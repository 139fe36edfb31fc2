/*
 * Decodes a PCX file with outside programs, so that a picture can be checked by readers
 * independent of the program. Each list entry pairs a name with a function that builds a shell
 * command; decode_pcx runs that command, then parses the PPM it left beside the PCX file. A
 * failing command, an unexpected header or a wrong pixel count each end in false with a message.
 */
#include "support/pcx_decoders.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "support/shell.h"

namespace zelk::test {

namespace {

std::string imagemagick(const std::string& pcx, const std::string& ppm) {
    // The depth of 8 gives the maxval 255 that decode_pcx insists on, and the "ppm:" prefix fixes
    // the output format whatever the file is called.
    return "convert " + quoted(pcx) + " -depth 8 " + quoted("ppm:" + ppm);
}

// Pillow comes with the system's own Python, which need not be the first python3 on PATH.
std::string pillow(const std::string& pcx, const std::string& ppm) {
    return std::string(ZELK_PILLOW_PYTHON) +
           " -c 'import sys; from PIL import Image; Image.open(sys.argv[1]).convert(\"RGB\").save(sys.argv[2], \"PPM\")' " +
           quoted(pcx) + " " + quoted(ppm);
}

// One header token of a PPM: skips blanks and comments.
bool ppm_number(std::istream& in, int& value) {
    // Peeking leaves the token's first digit in the stream for the extraction below; at the end of
    // the file that extraction fails and gives false.
    for (int c; (c = in.peek()) != EOF;) {
        if (c == '#') {
            std::string ignored;
            std::getline(in, ignored);
        } else if (std::isspace(c)) {
            in.get();
        } else {
            break;
        }
    }
    return static_cast<bool>(in >> value);
}

}  // namespace

const std::vector<PcxDecoder>& pcx_decoders() {
    static const std::vector<PcxDecoder> decoders = {{"ImageMagick", imagemagick}, {"Pillow", pillow}};
    return decoders;
}

bool decode_pcx(const PcxDecoder& decoder, const std::string& pcx_path, DecodedPicture& out, std::string& error) {
    // The decoder's name in the path keeps the decoders from overwriting each other's output.
    const std::string ppm = pcx_path + "." + decoder.name + ".ppm";
    const std::string cmd = decoder.command(pcx_path, ppm) + " 2>&1";
    if (std::system(cmd.c_str()) != 0) {
        error = std::string(decoder.name) + " failed: " + cmd;
        return false;
    }
    std::ifstream in(ppm, std::ios::binary);
    std::string magic;
    int maxval = 0;
    if (!(in >> magic) || magic != "P6" || !ppm_number(in, out.width) || !ppm_number(in, out.height) ||
        !ppm_number(in, maxval) || maxval != 255) {
        error = std::string(decoder.name) + " wrote no 8-bit binary PPM";
        return false;
    }
    // Exactly one byte is dropped: a first pixel byte of 32 would look like a blank too.
    in.get();  // the one blank after the header
    out.rgb.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (out.rgb.size() != static_cast<std::size_t>(out.width) * out.height * 3) {
        error = std::string(decoder.name) + " wrote " + std::to_string(out.rgb.size()) + " pixel bytes";
        return false;
    }
    return true;
}

}  // namespace zelk::test
