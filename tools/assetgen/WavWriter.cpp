/*
 * Builds the header and samples in memory, then writes them in one call. The helpers emit low
 * bytes first, as RIFF requires, whatever the host's byte order.
 */
#include "WavWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace cascade::assetgen {
namespace {

void put16(std::vector<char>& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void put32(std::vector<char>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void putTag(std::vector<char>& out, const char* tag) {
    // Copies exactly four characters without the terminator, so tag must have at least four.
    out.insert(out.end(), tag, tag + 4);
}

}  // namespace

bool WavWriter::write(const std::string& path, const SoundBuffer& sound) {
    const auto dataBytes = static_cast<std::uint32_t>(sound.size() * 2);
    std::vector<char> bytes;
    bytes.reserve(44 + dataBytes);
    putTag(bytes, "RIFF");
    // Counts what follows this field: the 44-byte header less its first 8, plus the samples.
    put32(bytes, 36 + dataBytes);
    putTag(bytes, "WAVE");
    putTag(bytes, "fmt ");
    put32(bytes, 16);
    put16(bytes, 1);  // PCM
    put16(bytes, 1);  // mono
    put32(bytes, SoundBuffer::kRate);
    put32(bytes, SoundBuffer::kRate * 2);  // bytes per second
    put16(bytes, 2);                       // bytes per frame
    put16(bytes, 16);                      // bits per sample
    putTag(bytes, "data");
    put32(bytes, dataBytes);
    for (float s : sound.samples()) {
        // Clamping first makes loud samples flatten instead of wrapping round; 1.0 becomes 32767
        // and -1.0 becomes -32767.
        const long v = std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
        put16(bytes, static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open also ends here, because write does nothing on a failed stream.
    if (!file) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace cascade::assetgen
