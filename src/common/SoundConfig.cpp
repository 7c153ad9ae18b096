/*
 * Plays short sounds by name through one audio source on an object that survives scene changes.
 * Instance finds or builds that object, Awake makes the component the current one and readies its
 * source, and Play looks up the name, loads the clip if needed and starts it. Ordinary sounds are
 * played as one-shots, while the win tune occupies the source's clip slot and loops. Loaded clips
 * stay in the component's members, so they last as long as it does.
 */
#include "common/SoundConfig.h"

#include "common/SettingsKeys.h"
#include "platform/AudioSource.h"
#include "platform/SceneManager.h"
#include "platform/SceneObject.h"
#include "platform/Settings.h"

namespace cascade {

SoundConfig& SoundConfig::Instance() {
    if (SoundConfig* live = _instance.get()) return *live;
    SceneObject& object = SceneManager::persistentRoot().CreateChild(std::string("(singleton) ") + className);
    // The source is added before the player because Awake looks for one; in the other order Awake
    // would add its own and the object would have two.
    object.AddComponent<AudioSource>();
    object.AddComponent<SoundConfig>();  // its creation step makes it the instance
    return *_instance;
}

void SoundConfig::Awake() {
    // The newest player wins: an older one is destroyed with its whole object. The comparison with
    // this keeps the current player from destroying itself if the step runs again.
    if (SoundConfig* older = _instance.get(); older && older != this)
        SceneObject::Destroy(&older->gameObject());
    _instance = this;
    gameObject().DontDestroyOnLoad();
    _audioSource = gameObject().GetComponent<AudioSource>();
    // A player placed in a scene without a source gets one here, so Play has something to play on.
    if (!_audioSource) _audioSource = &gameObject().AddComponent<AudioSource>();
    _audioSource->volume = 1.0f;
    _audioSource->clip = nullptr;
}

std::string SoundConfig::soundNameOf(const std::string& clipPath) {
    // The reverse of the table in Play; a clip added to one must be added to the other. An
    // unlisted path comes back unchanged.
    static const std::map<std::string, std::string> names = {
        {"Sound/Click", "click"},        {"Sound/Drop/True", "drop_true"}, {"Sound/Drop/False", "drop_false"},
        {"Sound/Flip", "flip"},          {"Sound/Pick", "pick"},           {"Sound/Slide", "slide"},
        {"Sound/Suit", "suit"},          {"Sound/TurnDeck", "turn_deck"},  {"Sound/LoseScore", "lose_score"},
        {"Sound/WinScore", "win_score"}, {"Sound/Ding", "ding"},           {"Sound/Win", "win"},
    };
    auto it = names.find(clipPath);
    return it == names.end() ? clipPath : it->second;
}

void SoundConfig::Play(const std::string& type) {
    // The setting is read at each request, so a change applies from the next sound on.
    if (!Settings::instance().getBool(Keys::sound, Keys::soundDefault)) return;
    if (!_audioSource) return;
    // Cleared before the name is examined, so even an empty or unknown name ends the repeating of
    // the win tune.
    _audioSource->setLoop(false);
    if (type.empty()) return;
    // Ties a resource path to the member that caches its clip. The member pointer is applied to
    // this further down, so the static table serves a later player as well.
    struct Sound {
        const char* path;
        std::shared_ptr<const AudioClip> SoundConfig::*clip;
    };
    static const std::map<std::string, Sound> sounds = {
        {"click", {"Sound/Click", &SoundConfig::Click}},
        {"drop_true", {"Sound/Drop/True", &SoundConfig::DropTrue}},
        {"drop_false", {"Sound/Drop/False", &SoundConfig::DropFalse}},
        {"flip", {"Sound/Flip", &SoundConfig::Flip}},
        {"pick", {"Sound/Pick", &SoundConfig::Pick}},
        {"slide", {"Sound/Slide", &SoundConfig::Slide}},
        {"suit", {"Sound/Suit", &SoundConfig::Suit}},
        {"turn_deck", {"Sound/TurnDeck", &SoundConfig::TurnDeck}},
        {"lose_score", {"Sound/LoseScore", &SoundConfig::LoseScore}},
        {"win_score", {"Sound/WinScore", &SoundConfig::WinScore}},
        {"ding", {"Sound/Ding", &SoundConfig::Ding}},
        {"win", {"Sound/Win", &SoundConfig::Win}},
    };
    auto it = sounds.find(type);
    if (it == sounds.end()) return;
    // Each clip is decoded on its first play: decoding and resampling all of them at start-up cost tens of
    // milliseconds and several MiB, most of it the long win tune that many sessions never hear.
    std::shared_ptr<const AudioClip>& clip = this->*(it->second.clip);
    // clip is a reference to the member, so the loaded sound is kept there and the next play skips
    // loading.
    if (!clip) clip = AudioMixer::instance().load(it->second.path);
    if (type != "win") {
        _audioSource->PlayOneShot(clip);
        return;
    }
    // Win is already filled at this point, because the name "win" made clip refer to it.
    _audioSource->clip = Win;
    _audioSource->setLoop(true);
    _audioSource->Play();
}

}  // namespace cascade
