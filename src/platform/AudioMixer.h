#pragma once
// The sound output: decoded clips mixed on the SDL audio device. Headless (or when no device can be
// opened) nothing is heard, but voices still advance with the frame clock and every start is recorded,
// so tests can see what was played and when a clip ends.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace cascade {

// One decoded sound, as interleaved float stereo samples at the mixer's rate.
struct AudioClip {
    std::string name;  // the resource path it was loaded from
    std::vector<float> samples;
    int frames() const { return static_cast<int>(samples.size() / 2); }
    double seconds() const;
};

class AudioMixer {
public:
    using VoiceId = uint64_t;
    static constexpr int kSampleRate = 48000;

    static AudioMixer& instance();

    // Opens the default audio device (SDL audio must be initialised by the caller); with headless true, or
    // when no device opens (that is logged), runs silent. With later set the device is opened by the first
    // openPending() instead (the app calls it once its first frame is shown, as opening a device can take a
    // while); voices started before then wait for it at their beginning.
    void open(bool headless, bool later = false);
    void openPending();
    void close();
    bool hasDevice() const;

    // Loads a clip by resource path (Assets::resolve with ".wav": a file, or the first sound in a folder of
    // that name); cached, so each path is decoded once per run. Null (and a log line) when missing or
    // undecodable.
    std::shared_ptr<const AudioClip> load(const std::string& resourcePath);

    // Starts a voice. A looping voice starts its clip again at its end for as long as its loop flag is set;
    // clearing the flag lets the current pass finish, then the voice ends. Voices mix over each other.
    VoiceId play(std::shared_ptr<const AudioClip> clip, float volume, bool loop);
    void setLoop(VoiceId voice, bool loop);
    void setVolume(VoiceId voice, float volume);
    void stop(VoiceId voice);
    bool isPlaying(VoiceId voice) const;
    int activeVoices() const;

    // Without a device: moves every voice on by this much time (the frame loop calls it each frame).
    void advanceSilent(double seconds);

    // Names (resource paths) of the clips started since the previous call, in order.
    std::vector<std::string> takePlayed();

private:
    struct Voice;
    struct Impl;
    AudioMixer();
    ~AudioMixer();
    std::unique_ptr<Impl> impl_;
};

}  // namespace cascade
