#pragma once
// Writes a SoundBuffer as a RIFF WAVE file: PCM, 16-bit, mono, 44100 Hz.
#include <string>

#include "SoundBuffer.h"

namespace cascade::assetgen {

class WavWriter {
public:
    // False (with the reason on stderr) when the file cannot be written.
    static bool write(const std::string& path, const SoundBuffer& sound);
};

}  // namespace cascade::assetgen
