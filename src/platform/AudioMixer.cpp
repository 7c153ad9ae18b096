#include "platform/AudioMixer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

#include "platform/Assets.h"
#include "platform/Log.h"

namespace cascade {

namespace {

constexpr int kChannels = 2;
constexpr int kDeviceFrames = 1024;  // ~21 ms at 48 kHz
constexpr size_t kReservedVoices = 64;
constexpr double kMaxSilentStep = 3600.0;  // seconds; keeps frame counts far from overflow
// Soft clipping: linear up to the knee, then a tanh curve that meets it with slope 1 and levels off at 1.0.
constexpr float kKnee = 0.8f;

float softClip(float x) {
    const float a = std::fabs(x);
    if (a <= kKnee) return x;
    const float shaped = kKnee + (1.0f - kKnee) * std::tanh((a - kKnee) / (1.0f - kKnee));
    return std::copysign(shaped, x);
}

float clampVolume(float volume) {
    return std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
}

// Decodes a WAV file into float stereo at the mixer rate; empty on failure, with the reason in `error`.
std::vector<float> decodeWav(const std::string& file, std::string& error) {
    SDL_AudioSpec wavFormat;
    Uint8* data = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(file.c_str(), &wavFormat, &data, &length)) {
        error = SDL_GetError();
        return {};
    }
    const int frameBytes = SDL_AUDIO_BITSIZE(wavFormat.format) / 8 * wavFormat.channels;
    const int64_t inFrames = frameBytes > 0 ? length / frameBytes : 0;
    const auto outFrames = static_cast<size_t>(
        std::llround(static_cast<double>(inFrames) * AudioMixer::kSampleRate / wavFormat.freq));
    // The resampler keeps its last few hundred frames back even when flushed, so a tenth of a second of
    // silence goes in after the sound and the output is cut back to the sound's own length.
    const std::vector<Uint8> padding(static_cast<size_t>(wavFormat.freq / 10 * frameBytes),
                                     wavFormat.format == AUDIO_U8 ? 0x80 : 0);
    std::vector<float> samples;
    SDL_AudioStream* stream = SDL_NewAudioStream(wavFormat.format, wavFormat.channels, wavFormat.freq,
                                                 AUDIO_F32SYS, kChannels, AudioMixer::kSampleRate);
    if (inFrames == 0) {
        error = "no audio data";
    } else if (!stream || SDL_AudioStreamPut(stream, data, static_cast<int>(inFrames * frameBytes)) != 0 ||
               SDL_AudioStreamPut(stream, padding.data(), static_cast<int>(padding.size())) != 0 ||
               SDL_AudioStreamFlush(stream) != 0) {
        error = SDL_GetError();
    } else {
        const int bytes = SDL_AudioStreamAvailable(stream);
        samples.resize(static_cast<size_t>(bytes) / sizeof(float));
        const int got = SDL_AudioStreamGet(stream, samples.data(), bytes);
        samples.resize(
            std::min(got > 0 ? static_cast<size_t>(got) / sizeof(float) : 0, outFrames * kChannels));
        samples.resize(samples.size() - samples.size() % kChannels);
        if (samples.empty()) error = "no audio data";
        // A float file may carry NaN or infinity, which would poison the whole mix.
        for (float& x : samples)
            if (!std::isfinite(x)) x = 0.0f;
    }
    if (stream) SDL_FreeAudioStream(stream);
    SDL_FreeWAV(data);
    return samples;
}

}  // namespace

double AudioClip::seconds() const {
    return static_cast<double>(frames()) / AudioMixer::kSampleRate;
}

struct AudioMixer::Voice {
    VoiceId id = 0;
    std::shared_ptr<const AudioClip> clip;
    float volume = 1.0f;
    bool loop = false;
    bool done = false;     // set when the last pass ends; the main thread removes the voice later
    int64_t position = 0;  // in frames
};

struct AudioMixer::Impl {
    // Guards `voices`, the only state the audio callback touches.
    std::mutex mutex;
    std::vector<Voice> voices;

    SDL_AudioDeviceID device = 0;
    VoiceId nextId = 1;
    double silentCarry = 0.0;  // fraction of a frame left over from the previous advanceSilent
    bool openPending = false;  // open(..., later): the device opens at openPending(); voices wait for it
    std::unordered_map<std::string, std::shared_ptr<const AudioClip>> cache;
    std::vector<std::string> played;

    Impl() { voices.reserve(kReservedVoices); }

    Voice* find(VoiceId id) {
        for (Voice& v : voices)
            if (v.id == id && !v.done) return &v;
        return nullptr;
    }

    // Drops finished voices. Only the main thread calls this, so a clip is never freed inside the callback.
    void reap() {
        std::erase_if(voices, [](const Voice& v) { return v.done; });
    }

    // Moves every voice on by `frames`; with `out` set, also adds their samples into it. Shared by the device
    // callback and the silent clock so both end and loop voices at exactly the same frame.
    void run(int64_t frames, float* out) {
        for (Voice& v : voices) {
            const int64_t length = v.clip->frames();
            float* dst = out;
            int64_t left = frames;
            while (left > 0 && !v.done) {
                if (length == 0) {
                    v.done = true;
                    break;
                }
                if (!dst && v.loop && left >= length - v.position) {
                    // Silent: skip whole passes arithmetically instead of one by one.
                    left -= length - v.position;
                    v.position = 0;
                    left %= length;
                }
                const int64_t n = std::min(left, length - v.position);
                if (dst) {
                    const float* src = v.clip->samples.data() + v.position * kChannels;
                    for (int64_t i = 0; i < n * kChannels; ++i) dst[i] += src[i] * v.volume;
                    dst += n * kChannels;
                }
                v.position += n;
                left -= n;
                if (v.position == length) {
                    if (v.loop)
                        v.position = 0;
                    else
                        v.done = true;
                }
            }
        }
    }

    static void callback(void* userdata, Uint8* stream, int bytes) {
        auto* self = static_cast<Impl*>(userdata);
        auto* out = reinterpret_cast<float*>(stream);
        const int samples = bytes / static_cast<int>(sizeof(float));
        std::memset(stream, 0, static_cast<size_t>(bytes));
        {
            std::lock_guard lock(self->mutex);
            self->run(samples / kChannels, out);
        }
        for (int i = 0; i < samples; ++i) out[i] = softClip(out[i]);
    }
};

AudioMixer& AudioMixer::instance() {
    static AudioMixer mixer;
    return mixer;
}

AudioMixer::AudioMixer() : impl_(std::make_unique<Impl>()) {}

AudioMixer::~AudioMixer() {
    // At exit SDL may already be shut down, and with it the device.
    if (impl_->device != 0 && SDL_WasInit(SDL_INIT_AUDIO) == 0) impl_->device = 0;
    close();
}

void AudioMixer::open(bool headless, bool later) {
    if (impl_->device != 0 || headless) return;
    if (later) {
        impl_->openPending = true;
        return;
    }
    impl_->openPending = false;
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = kChannels;
    want.samples = kDeviceFrames;
    want.callback = &Impl::callback;
    want.userdata = impl_.get();
    SDL_AudioSpec have;
    // The audio library reports every device it probes on standard error; those lines go to the log file,
    // and the terminal gets the one line below.
    Log::divertStandardError([&] {
        if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
        // No allowed changes: SDL converts from exactly this format to whatever the hardware wants.
        impl_->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    });
    if (impl_->device == 0) {
        Log::warning(std::string("Audio: no output device, sound is silent (") + SDL_GetError() + ")");
        return;
    }
    SDL_PauseAudioDevice(impl_->device, 0);
}

void AudioMixer::openPending() {
    if (impl_->openPending) open(false);
}

void AudioMixer::close() {
    impl_->openPending = false;
    if (impl_->device != 0) {
        // Not under the mutex: closing waits for a callback that may be waiting for it.
        SDL_CloseAudioDevice(impl_->device);
        impl_->device = 0;
    }
    std::lock_guard lock(impl_->mutex);
    impl_->voices.clear();
    impl_->silentCarry = 0.0;
}

bool AudioMixer::hasDevice() const {
    return impl_->device != 0;
}

std::shared_ptr<const AudioClip> AudioMixer::load(const std::string& resourcePath) {
    if (auto it = impl_->cache.find(resourcePath); it != impl_->cache.end()) return it->second;
    const auto file = Assets::resolve(resourcePath, ".wav");
    if (!file) {
        Log::warning("Audio: no sound at \"" + resourcePath + "\"");
        return nullptr;
    }
    std::string error;
    std::vector<float> samples;
    try {
        samples = decodeWav(file->string(), error);
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (samples.empty()) {
        Log::warning("Audio: cannot decode \"" + resourcePath + "\" (" + file->string() + "): " + error);
        return nullptr;
    }
    auto clip = std::make_shared<AudioClip>();
    clip->name = resourcePath;
    clip->samples = std::move(samples);
    impl_->cache.emplace(resourcePath, clip);
    return clip;
}

AudioMixer::VoiceId AudioMixer::play(std::shared_ptr<const AudioClip> clip, float volume, bool loop) {
    if (!clip) return 0;
    Voice voice;
    voice.id = impl_->nextId++;
    voice.volume = clampVolume(volume);
    voice.loop = loop;
    impl_->played.push_back(clip->name);
    voice.clip = std::move(clip);
    std::lock_guard lock(impl_->mutex);
    impl_->reap();
    impl_->voices.push_back(std::move(voice));
    return impl_->voices.back().id;
}

void AudioMixer::setLoop(VoiceId voice, bool loop) {
    std::lock_guard lock(impl_->mutex);
    if (Voice* v = impl_->find(voice)) v->loop = loop;
}

void AudioMixer::setVolume(VoiceId voice, float volume) {
    std::lock_guard lock(impl_->mutex);
    if (Voice* v = impl_->find(voice)) v->volume = clampVolume(volume);
}

void AudioMixer::stop(VoiceId voice) {
    std::lock_guard lock(impl_->mutex);
    if (Voice* v = impl_->find(voice)) v->done = true;
    impl_->reap();
}

bool AudioMixer::isPlaying(VoiceId voice) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->find(voice) != nullptr;
}

int AudioMixer::activeVoices() const {
    std::lock_guard lock(impl_->mutex);
    return static_cast<int>(
        std::count_if(impl_->voices.begin(), impl_->voices.end(), [](const Voice& v) { return !v.done; }));
}

void AudioMixer::advanceSilent(double seconds) {
    std::lock_guard lock(impl_->mutex);
    if (impl_->device == 0 && !impl_->openPending && std::isfinite(seconds) && seconds > 0.0) {
        // Whole frames only, the remainder carried, so many small steps add up to the same as one large one.
        const double total = std::min(seconds, kMaxSilentStep) * kSampleRate + impl_->silentCarry;
        const double whole = std::floor(total + 1e-6);
        impl_->silentCarry = std::max(0.0, total - whole);
        impl_->run(static_cast<int64_t>(whole), nullptr);
    }
    // With a device the callback moves the voices; finished ones are still dropped here, on the main thread.
    impl_->reap();
}

std::vector<std::string> AudioMixer::takePlayed() {
    std::vector<std::string> out;
    out.swap(impl_->played);
    return out;
}

}  // namespace cascade
