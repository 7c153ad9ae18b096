#pragma once
// An output channel on a scene object: a volume, one main clip slot with a loop flag, and one-shots that mix
// over everything else without touching the main slot. Clearing the loop flag lets the main clip finish its
// pass.
#include <memory>
#include <vector>

#include "platform/AudioMixer.h"
#include "platform/Component.h"

namespace cascade {

class AudioSource : public Component {
public:
    float volume = 1;
    std::shared_ptr<const AudioClip> clip;

    bool loop() const { return loop_; }
    void setLoop(bool loop);
    // Starts the main clip from its beginning (the one playing, if any, stops).
    void Play();
    void Stop();
    bool isPlaying() const;
    void PlayOneShot(std::shared_ptr<const AudioClip> oneShot);

    void OnDestroy() override;

private:
    bool loop_ = false;
    AudioMixer::VoiceId main_ = 0;
    std::vector<AudioMixer::VoiceId> oneShots_;
};

}  // namespace cascade
