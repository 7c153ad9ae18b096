#pragma once
// The one sound-effect player: short names ("click", "flip", "win", ...) mapped to twelve clips, each loaded
// on its first play, played on one output channel; the stored setting "sound" silences everything. "win" goes
// into the main slot and loops until a later request clears the loop flag.
#include <map>
#include <memory>
#include <string>

#include "platform/AudioMixer.h"
#include "platform/Component.h"
#include "platform/Object.h"

namespace cascade {

class AudioSource;

class SoundConfig : public Component {
public:
    static constexpr const char* className = "SoundConfig";

    // Null until first played.
    std::shared_ptr<const AudioClip> Click, DropTrue, DropFalse, Flip, Pick, Slide, Suit, TurnDeck, LoseScore,
        WinScore, Ding, Win;

    // The current player, created (and kept across scene changes) when there is none.
    static SoundConfig& Instance();
    void Play(const std::string& type);
    // The sound name ("drop_true") of a clip's resource path ("Sound/Drop/True"); the path itself when
    // unknown.
    static std::string soundNameOf(const std::string& clipPath);

    void Awake() override;
    AudioSource* audioSource() const { return _audioSource; }

private:
    static inline Handle<SoundConfig> _instance;
    AudioSource* _audioSource = nullptr;
};

}  // namespace cascade
