/*
 * Tests the audio mixer in two ways: by loading small WAV files built in memory, and by playing
 * constant-valued clips whose length and level are known to the sample. The tests share the one
 * mixer instance, so the fixture gives them a temporary asset root and resource paths of their
 * own, and closes the mixer afterwards. Voice tests open the mixer silent and move time by hand
 * with advanceSilent, which makes end times exact. Device tests let SDL write the mix to a file in
 * the background, wait for a condition with a time limit, close the mixer and only then examine
 * the samples.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/Assets.h"
#include "platform/AudioMixer.h"
#include "platform/Log.h"

using namespace cascade;
namespace fs = std::filesystem;

namespace {

// Decides both the sample size (2 or 4 bytes) and the format tag in the header that wavBytes
// writes, so the two cannot disagree.
enum class Encoding { Pcm16, Float32 };

// Appends the lowest `bytes` bytes of the value, least significant first, which is the order WAV
// needs whatever the host's own order is. For example 48000 (0xBB80) written with 4 bytes gives 80
// BB 00 00.
void putLe(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A WAV file of `frames` identical frames, `frame` holding one value per channel.
std::string wavBytes(int rate, const std::vector<float>& frame, int frames, Encoding encoding) {
    const int channels = static_cast<int>(frame.size());
    const int sampleBytes = encoding == Encoding::Pcm16 ? 2 : 4;
    // Half a second of 16-bit mono at 22050 Hz is 11025 frames * 1 channel * 2 bytes = 22050
    // bytes.
    const uint32_t dataBytes = static_cast<uint32_t>(frames * channels * sampleBytes);
    std::string out = "RIFF";
    // The RIFF size leaves out the first 8 bytes of the file: 4 for "WAVE", 24 for the format
    // chunk with its header and 8 for the header of the data chunk make 36, and the samples come
    // on top.
    putLe(out, 36 + dataBytes, 4);
    out += "WAVEfmt ";
    putLe(out, 16, 4);
    // In WAV, format tag 1 means integer PCM and 3 means IEEE float.
    putLe(out, encoding == Encoding::Pcm16 ? 1 : 3, 2);
    putLe(out, static_cast<uint32_t>(channels), 2);
    putLe(out, static_cast<uint32_t>(rate), 4);
    putLe(out, static_cast<uint32_t>(rate * channels * sampleBytes), 4);
    putLe(out, static_cast<uint32_t>(channels * sampleBytes), 2);
    putLe(out, static_cast<uint32_t>(sampleBytes * 8), 2);
    out += "data";
    putLe(out, dataBytes, 4);
    for (int f = 0; f < frames; ++f) {
        for (float v : frame) {
            if (encoding == Encoding::Pcm16) {
                // The cast truncates towards zero: 0.5 becomes 16383 and -0.5 becomes -16383,
                // stored as 0xC001. The values must stay within -1 to 1 to fit the 16 bits.
                putLe(out, static_cast<uint16_t>(static_cast<int16_t>(v * 32767.0f)), 2);
            } else {
                uint32_t bits;
                // Copies the bit pattern of the float. A plain conversion to an integer would turn
                // 0.5 into 0.
                std::memcpy(&bits, &v, 4);
                putLe(out, bits, 4);
            }
        }
    }
    return out;
}

// Base of the tests here. The mixer outlives each test, so whatever a test changes in it has to be
// undone in TearDown or kept apart by `prefix`.
class AudioMixerTest : public ::testing::Test {
protected:
    AudioMixer& mixer = AudioMixer::instance();
    fs::path dir;
    fs::path previousRoot;
    std::string
        prefix;  // the mixer caches by resource path for the whole run, so every test uses its own paths

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        static int run = 0;  // a repeated test must not find the clips of its previous run in the cache
        // The counter is shared by the tests that run through this SetUp, so a prefix is unique
        // within the process even when the same test runs again.
        prefix = std::string(info->name()) + std::to_string(run++) + "/";
        dir = fs::temp_directory_path() / ("cascade-audio-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
        previousRoot = Assets::root();
        Assets::setRoot(dir);
        Log::takeRecent();
    }

    void TearDown() override {
        // Closing ends voices a test left playing, and taking the played list empties it, so that
        // the next test compares only its own sounds. The old root is put back before its
        // replacement is deleted.
        mixer.close();
        mixer.takePlayed();
        Assets::setRoot(previousRoot);
        fs::remove_all(dir);
    }

    // Writes the file for a resource path and returns that path.
    std::string writeSound(const std::string& name, const std::string& bytes) {
        std::string path = prefix + name;
        const fs::path file = dir / (path + ".wav");
        // The name may itself contain a folder, as in "Folder/a", so the parents are made here.
        fs::create_directories(file.parent_path());
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before the caller loads it.
        std::ofstream(file, std::ios::binary) << bytes;
        return path;
    }

    // A 48 kHz stereo clip of constant value, `frames` long.
    std::shared_ptr<const AudioClip> constantClip(const std::string& name, float value, int frames) {
        // Float samples, already at 48 kHz, let the device tests look for exact values such as
        // 0.25 in the output.
        auto clip = mixer.load(writeSound(name, wavBytes(48000, {value, value}, frames, Encoding::Float32)));
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_NE(clip, nullptr);
        return clip;
    }

    static bool logMentions(const std::string& text) {
        const auto lines = Log::takeRecent();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
};

// ---------------------------------------------------------------------------------------------------------------
// Loading

struct FormatCase {
    int rate;
    // One value per channel, so its size also sets the channel count: one entry is mono, two are
    // left and right.
    std::vector<float> frame;
    Encoding encoding;
};

TEST_F(AudioMixerTest, LoadsEveryFormatAsStereoAtTheMixerRate) {
    const FormatCase cases[] = {
        {22050, {0.5f}, Encoding::Pcm16},           {44100, {0.5f}, Encoding::Float32},
        {22050, {0.25f, -0.5f}, Encoding::Pcm16},   {44100, {0.25f, -0.5f}, Encoding::Pcm16},
        {48000, {0.25f, -0.5f}, Encoding::Float32},
    };
    int n = 0;
    for (const FormatCase& c : cases) {
        SCOPED_TRACE("rate " + std::to_string(c.rate) + ", channels " + std::to_string(c.frame.size()));
        // rate / 2 frames last half a second at each of these rates, hence the one expected length
        // below. The number in the name matters too: with a shared path the cache would answer
        // with the first clip.
        const std::string path =
            writeSound("clip" + std::to_string(n++), wavBytes(c.rate, c.frame, c.rate / 2, c.encoding));
        const auto clip = mixer.load(path);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->name, path);
        EXPECT_EQ(clip->frames(), AudioMixer::kSampleRate / 2) << "the resampler's tail is not lost";
        EXPECT_DOUBLE_EQ(clip->seconds(), 0.5);
        const float left = c.frame.front();
        const float right = c.frame.back();  // mono plays the same on both sides
        // Samples are interleaved left, right, so a frame index is doubled to reach its left
        // sample, and the one after it is the right. With 24000 frames this is index 24000, the
        // left side of frame 12000.
        const size_t mid = static_cast<size_t>(clip->frames() / 2) * 2;
        EXPECT_NEAR(clip->samples[mid], left, 5e-3);
        EXPECT_NEAR(clip->samples[mid + 1], right, 5e-3);
        const size_t nearEnd = static_cast<size_t>(clip->frames() - 100) * 2;  // 2 ms before the end
        EXPECT_NEAR(clip->samples[nearEnd], left, 1e-2) << "the sound runs on to its end";
        // Compares pointers, not contents: the second load must return the very same clip object.
        EXPECT_EQ(mixer.load(path), clip) << "decoded once, then cached";
    }
}

TEST_F(AudioMixerTest, LoadsTheFirstSoundOfAFolder) {
    // "b" is written first, so creation order alone would pick the wrong file. The different
    // lengths, 100 and 200 frames, tell which one was loaded.
    writeSound("Folder/b", wavBytes(48000, {0.5f, 0.5f}, 100, Encoding::Float32));
    writeSound("Folder/a", wavBytes(48000, {0.25f, 0.25f}, 200, Encoding::Float32));
    const auto clip = mixer.load(prefix + "Folder");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->frames(), 200);
}

TEST_F(AudioMixerTest, MissingOrBrokenFilesGiveNullAndALogLine) {
    const std::string valid = wavBytes(22050, {0.5f}, 1000, Encoding::Pcm16);
    std::string zeroChannels = valid;
    // Byte 22 is the low byte of the channel count: 12 bytes of RIFF header, 8 of chunk header and
    // 2 of format tag come before it. The high byte is already zero.
    zeroChannels[22] = 0;
    std::string noise(4096, '\0');
    // A fixed seed gives the same noise in each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (char& c : noise) c = static_cast<char>(random());
    // The cuts fall on chunk borders: 20 bytes end just after the header of the format chunk, 36
    // just before the data chunk. The text case passes its length of 24 because a string built
    // from the bare literal would stop at the first zero byte.
    const std::pair<std::string, std::string> broken[] = {
        {"empty", ""},
        {"noise", noise},
        {"headerOnly", valid.substr(0, 20)},
        {"zeroChannels", zeroChannels},
        {"noData", valid.substr(0, 36)},
        {"riffOfText", std::string("RIFF\x10\0\0\0WAVEjunkjunkjunk", 24)},
    };
    for (const auto& [name, bytes] : broken) {
        SCOPED_TRACE(name);
        const std::string path = writeSound(name, bytes);
        EXPECT_EQ(mixer.load(path), nullptr);
        EXPECT_TRUE(logMentions(path));
    }
    EXPECT_EQ(mixer.load(prefix + "NotThere"), nullptr);
    EXPECT_TRUE(logMentions(prefix + "NotThere"));

    // A file that appears later is still found: failures are not cached.
    const std::string late = writeSound("NotThere", valid);
    EXPECT_NE(mixer.load(late), nullptr);
}

// ---------------------------------------------------------------------------------------------------------------
// Voices on the silent clock

TEST_F(AudioMixerTest, OneShotsOverlapEndOnTheirOwnAndAreRecordedInOrder) {
    // Opened silent, the mixer has no device, and the voices move on only through advanceSilent.
    mixer.open(true);
    EXPECT_FALSE(mixer.hasDevice());
    const auto shortClip = constantClip("Short", 0.5f, 4800);  // 0.1 s
    const auto longClip = constantClip("Long", 0.5f, 9600);    // 0.2 s

    const auto a = mixer.play(shortClip, 1.0f, false);
    const auto b = mixer.play(shortClip, 1.0f, false);
    const auto c = mixer.play(longClip, 1.0f, false);
    EXPECT_NE(a, b);
    EXPECT_EQ(mixer.activeVoices(), 3);

    mixer.advanceSilent(0.05);
    // Started at 0.05 s with a 0.1 s clip, this voice should end at 0.15 s, between the first two
    // (0.1 s) and the long one (0.2 s).
    const auto d = mixer.play(shortClip, 0.5f, false);  // starts half-way through the others
    EXPECT_EQ(mixer.activeVoices(), 4);

    // Stops one sample short of 0.1 s: 4799 of the 4800 frames are played, so both voices must
    // still be there. The next step supplies the last frame.
    mixer.advanceSilent(0.05 - 1.0 / AudioMixer::kSampleRate);
    EXPECT_TRUE(mixer.isPlaying(a));
    EXPECT_TRUE(mixer.isPlaying(b));
    mixer.advanceSilent(1.0 / AudioMixer::kSampleRate);
    EXPECT_FALSE(mixer.isPlaying(a));
    EXPECT_FALSE(mixer.isPlaying(b));
    EXPECT_TRUE(mixer.isPlaying(c));
    EXPECT_TRUE(mixer.isPlaying(d));

    // Frame steps of a fraction of a sample each add up to the same time as one step.
    for (int i = 0; i < 7; ++i) mixer.advanceSilent(1.0 / 140.0);
    // Each step is 1/140 s, about 342.86 frames, and seven make the 2400 frames this voice had
    // left. Dropping the fraction each time would give 7 * 342 = 2394 and leave it playing.
    EXPECT_FALSE(mixer.isPlaying(d));
    mixer.advanceSilent(0.05);
    EXPECT_EQ(mixer.activeVoices(), 0);

    // One entry for each play call, in starting order, repeats included. Taking the list also
    // empties it, as the next check shows.
    EXPECT_EQ(mixer.takePlayed(), (std::vector<std::string>{prefix + "Short", prefix + "Short",
                                                            prefix + "Long", prefix + "Short"}));
    EXPECT_TRUE(mixer.takePlayed().empty());
}

TEST_F(AudioMixerTest, ClearingTheLoopFlagEndsTheVoiceAfterItsCurrentPass) {
    mixer.open(true);
    const auto clip = constantClip("Loop", 0.5f, 4800);  // 0.1 s a pass
    const auto music = mixer.play(clip, 1.0f, true);

    for (int i = 0; i < 21; ++i) mixer.advanceSilent(1.0 / 60.0);  // 3.5 passes
    EXPECT_TRUE(mixer.isPlaying(music));

    mixer.setLoop(music, false);
    EXPECT_TRUE(mixer.isPlaying(music)) << "the current pass still finishes";
    // Half a pass, 2400 frames, was left. This step plays 2352 of them and the next one the
    // remaining 48.
    mixer.advanceSilent(0.049);
    EXPECT_TRUE(mixer.isPlaying(music));
    mixer.advanceSilent(0.001);
    EXPECT_FALSE(mixer.isPlaying(music)) << "and nothing after it";

    // Setting the flag again before the pass ends keeps the voice going; a long frame skips many passes.
    const auto again = mixer.play(clip, 1.0f, true);
    // 0.09 s is still inside the first 0.1 s pass, so clearing the flag has not yet ended the
    // voice and setting it again can take effect.
    mixer.advanceSilent(0.09);
    mixer.setLoop(again, false);
    mixer.setLoop(again, true);
    mixer.advanceSilent(1000.0);
    EXPECT_TRUE(mixer.isPlaying(again));
}

TEST_F(AudioMixerTest, StopEndsAVoiceAtOnceAndUnknownVoicesAreIgnored) {
    mixer.open(true);
    const auto clip = constantClip("Stop", 0.5f, 4800);
    const auto looping = mixer.play(clip, 1.0f, true);
    const auto oneShot = mixer.play(clip, 1.0f, false);
    mixer.stop(looping);
    EXPECT_FALSE(mixer.isPlaying(looping));
    EXPECT_TRUE(mixer.isPlaying(oneShot));
    EXPECT_EQ(mixer.activeVoices(), 1);

    // The voice has already ended, so these calls must do nothing: neither bring it back nor touch
    // the one-shot that still plays.
    mixer.stop(looping);
    mixer.setLoop(looping, true);
    mixer.setVolume(looping, 0.5f);
    mixer.stop(12345);
    EXPECT_FALSE(mixer.isPlaying(looping));
    // A null clip starts nothing and returns 0, which is no voice's number. It is not recorded
    // either, so the played list below holds two entries.
    EXPECT_EQ(mixer.play(nullptr, 1.0f, false), 0u);
    EXPECT_FALSE(mixer.isPlaying(0));
    EXPECT_EQ(mixer.activeVoices(), 1);
    EXPECT_EQ(mixer.takePlayed().size(), 2u);

    mixer.close();
    EXPECT_EQ(mixer.activeVoices(), 0);
}

TEST_F(AudioMixerTest, GoesSilentWhenNoDeviceOpens) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    // SDL counts how often a subsystem was started, so one quit may not shut it down. The test
    // means nothing unless audio is really off here.
    ASSERT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    mixer.open(false);
    EXPECT_FALSE(mixer.hasDevice());
    EXPECT_TRUE(logMentions("Audio"));

    const auto voice = mixer.play(constantClip("Silent", 0.5f, 4800), 1.0f, false);
    // Without a device the voice must still run its 0.1 s on the silent clock, so it ends after
    // the second half and not before.
    mixer.advanceSilent(0.05);
    EXPECT_TRUE(mixer.isPlaying(voice));
    mixer.advanceSilent(0.05);
    EXPECT_FALSE(mixer.isPlaying(voice));
}

// ---------------------------------------------------------------------------------------------------------------
// The device: SDL's disk driver writes the mixed float stream to a file, which the tests then read back.

class AudioMixerDeviceTest : public AudioMixerTest {
protected:
    fs::path output;

    // The base goes first because the output path needs its folder. The variables must be set
    // before SDL's audio starts, since that is when it chooses its driver.
    void SetUp() override {
        AudioMixerTest::SetUp();
        output = dir / "device.raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "5", 1);  // ms a 1024-frame buffer: about four times real time
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
        mixer.open(false);
        ASSERT_TRUE(mixer.hasDevice());
    }

    void TearDown() override {
        // The device has to be closed before SDL's audio is shut down, and the base comes last
        // because it deletes the folder holding the output file. It closes the mixer a second
        // time.
        mixer.close();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        unsetenv("SDL_DISKAUDIODELAY");
        AudioMixerTest::TearDown();
    }

    // The device plays on its own in the background, so tests poll for a result. After 20 seconds
    // this returns false and the caller's assertion fails instead of the run hanging.
    static bool waitFor(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    int64_t framesWritten() const {
        std::error_code ec;
        const auto size = fs::file_size(output, ec);
        // A frame is two floats, 8 bytes. A file that is not there yet counts as 0 frames.
        return ec ? 0 : static_cast<int64_t>(size / (2 * sizeof(float)));
    }

    // Closes the device (flushing the file) and returns every sample it was given.
    std::vector<float> closeAndRead() {
        mixer.close();
        std::ifstream in(output, std::ios::binary);
        // The size is read only after the close, when the file no longer grows.
        std::vector<float> samples(fs::file_size(output) / sizeof(float));
        in.read(reinterpret_cast<char*>(samples.data()),
                static_cast<std::streamsize>(samples.size() * sizeof(float)));
        return samples;
    }
};

TEST_F(AudioMixerDeviceTest, MixesScaledOneShotsAndSoftClipsTheirSum) {
    const auto quiet = constantClip("Quiet", 0.25f, 3000);
    const auto loud = constantClip("Loud", 0.5f, 6000);
    const auto first = mixer.play(quiet, 0.5f, false);
    // Each group is waited out before the next starts, so the quiet clip is never added to the
    // loud ones.
    ASSERT_TRUE(waitFor([&] { return !mixer.isPlaying(first); }));
    // Two loud voices sum to exactly full scale, six to three times that.
    for (int i = 0; i < 2; ++i) mixer.play(loud, 1.0f, false);
    ASSERT_TRUE(waitFor([&] { return mixer.activeVoices() == 0; }));
    for (int i = 0; i < 6; ++i) mixer.play(loud, 1.0f, false);
    ASSERT_TRUE(waitFor([&] { return mixer.activeVoices() == 0; }));
    const auto samples = closeAndRead();

    // 0.25 * 0.5 is exactly 0.125 in floating point, so equality is a fair test. Each of the 3000
    // frames holds two samples.
    EXPECT_EQ(std::count(samples.begin(), samples.end(), 0.125f), 2 * 3000)
        << "one pass, scaled by its volume";
    EXPECT_GE(*std::min_element(samples.begin(), samples.end()), 0.0f);
    EXPECT_LE(*std::max_element(samples.begin(), samples.end()), 1.0f) << "six voices stay within full scale";
    // Full scale itself is bent below 1.0 rather than passed through or flattened by a hard clip.
    EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [](float v) { return v > 0.9f && v < 0.99f; }));
}

// The app opens the device once its first frame is shown: a sound started in that frame waits for the device
// at its beginning, however long the frame, and is then heard whole.
TEST_F(AudioMixerDeviceTest, ADeviceOpenedLaterPlaysTheSoundsStartedBeforeItWhole) {
    // SetUp has already opened the device, so it is closed first and the mixer reopened with the
    // device left pending until openPending.
    mixer.close();
    mixer.open(false, true);
    EXPECT_FALSE(mixer.hasDevice());
    const auto first = mixer.play(constantClip("First", 0.25f, 3000), 1.0f, false);
    // The clip lasts 3000 / 48000 = 0.0625 s, so this second would end it sixteen times over if a
    // waiting voice moved with the silent clock.
    mixer.advanceSilent(1.0);
    ASSERT_TRUE(mixer.isPlaying(first));
    mixer.openPending();
    ASSERT_TRUE(mixer.hasDevice());
    ASSERT_TRUE(waitFor([&] { return !mixer.isPlaying(first); }));
    const auto samples = closeAndRead();
    EXPECT_EQ(std::count(samples.begin(), samples.end(), 0.25f), 2 * 3000);
}

TEST_F(AudioMixerDeviceTest, LoopingVoiceFinishesWholePassesAtItsCurrentVolume) {
    constexpr int kPass = 6000;
    const auto clip = constantClip("Music", 0.25f, kPass);
    const int64_t start = framesWritten();
    const auto music = mixer.play(clip, 1.0f, true);
    ASSERT_TRUE(waitFor([&] { return framesWritten() > start + int64_t{3} * kPass; }));
    mixer.setVolume(music, 0.5f);
    const int64_t quieter = framesWritten();
    ASSERT_TRUE(waitFor([&] { return framesWritten() > quieter + int64_t{2} * kPass; }));
    mixer.setLoop(music, false);
    ASSERT_TRUE(waitFor([&] { return !mixer.isPlaying(music); }));
    const auto samples = closeAndRead();

    std::vector<float> heard;
    for (size_t i = 0; i + 1 < samples.size(); i += 2) {
        // Both channels of the clip are equal, so the mix must be too, and one sample of each pair
        // is enough below.
        ASSERT_EQ(samples[i], samples[i + 1]);
        // The clip has no zero samples, so dropping zeros removes just the silence around the
        // music and leaves what the voice played.
        if (samples[i] != 0.0f) heard.push_back(samples[i]);
    }
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.size() % kPass, 0u) << "the last pass is played to its end, and no further";
    // The file size lags the device by a buffer or so, hence a pass less than waited for on each side.
    EXPECT_GE(heard.size(), 4u * kPass);
    const auto firstQuiet = std::find(heard.begin(), heard.end(), 0.125f);
    ASSERT_NE(firstQuiet, heard.end()) << "the new volume is heard";
    // The volume was changed after more than three passes had been written. Allowing one pass for
    // the lag, at least 2 * 6000 = 12000 frames must be at the old level.
    EXPECT_GE(firstQuiet - heard.begin(), 2 * kPass);
    EXPECT_TRUE(std::all_of(heard.begin(), firstQuiet, [](float v) { return v == 0.25f; }));
    // The level goes from 0.25 to 0.125 in one step, with no values between, and stays there
    // through the last pass.
    EXPECT_TRUE(std::all_of(firstQuiet, heard.end(), [](float v) { return v == 0.125f; }));
}

}  // namespace
