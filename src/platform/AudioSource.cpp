/*
 * Ties one main voice and any number of overlapping one-shots to the shared mixer, holding only
 * their ids. Zero means no main voice, which works because the mixer numbers voices from 1.
 */
#include "platform/AudioSource.h"

namespace cascade {

void AudioSource::setLoop(bool loop) {
    loop_ = loop;
    if (main_) AudioMixer::instance().setLoop(main_, loop);
}

void AudioSource::Play() {
    auto& mixer = AudioMixer::instance();
    if (main_) mixer.stop(main_);
    main_ = clip ? mixer.play(clip, volume, loop_) : 0;
}

void AudioSource::Stop() {
    if (main_) AudioMixer::instance().stop(main_);
    main_ = 0;
}

bool AudioSource::isPlaying() const {
    return main_ != 0 && AudioMixer::instance().isPlaying(main_);
}

void AudioSource::PlayOneShot(std::shared_ptr<const AudioClip> oneShot) {
    if (!oneShot) return;
    auto& mixer = AudioMixer::instance();
    // Forgets one-shots that have ended, so the list does not grow with every sound played.
    std::erase_if(oneShots_, [&mixer](AudioMixer::VoiceId v) { return !mixer.isPlaying(v); });
    oneShots_.push_back(mixer.play(std::move(oneShot), volume, false));
}

void AudioSource::OnDestroy() {
    auto& mixer = AudioMixer::instance();
    Stop();
    for (auto v : oneShots_) mixer.stop(v);
    oneShots_.clear();
}

}  // namespace cascade
