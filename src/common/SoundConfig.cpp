#include "common/SoundConfig.h"

#include <array>

#include "common/SettingsKeys.h"
#include "platform/AudioSource.h"
#include "platform/SceneManager.h"
#include "platform/SceneObject.h"
#include "platform/Settings.h"

namespace cascade {

SoundConfig& SoundConfig::Instance() {
    if (SoundConfig* live = _instance.get()) return *live;
    SceneObject& object = SceneManager::persistentRoot().CreateChild(std::string("(singleton) ") + className);
    object.AddComponent<AudioSource>();
    object.AddComponent<SoundConfig>();  // its creation step makes it the instance
    return *_instance;
}

void SoundConfig::Awake() {
    if (SoundConfig* older = _instance.get(); older && older != this)
        SceneObject::Destroy(&older->gameObject());
    _instance = this;
    gameObject().DontDestroyOnLoad();
    LoadAudioClip();
    _audioSource = gameObject().GetComponent<AudioSource>();
    if (!_audioSource) _audioSource = &gameObject().AddComponent<AudioSource>();
    _audioSource->volume = 1.0f;
    _audioSource->clip = nullptr;
}

void SoundConfig::LoadAudioClip() {
    auto& mixer = AudioMixer::instance();
    Click = mixer.load("Sound/Click");
    DropTrue = mixer.load("Sound/Drop/True");
    DropFalse = mixer.load("Sound/Drop/False");
    Flip = mixer.load("Sound/Flip");
    Pick = mixer.load("Sound/Pick");
    Slide = mixer.load("Sound/Slide");
    Suit = mixer.load("Sound/Suit");
    TurnDeck = mixer.load("Sound/TurnDeck");
    LoseScore = mixer.load("Sound/LoseScore");
    WinScore = mixer.load("Sound/WinScore");
    Win = mixer.load("Sound/Win");
    Ding = mixer.load("Sound/Ding");
}

std::string SoundConfig::soundNameOf(const std::string& clipPath) {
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
    if (!Settings::instance().getBool(Keys::sound, Keys::soundDefault)) return;
    if (!_audioSource) return;
    _audioSource->setLoop(false);
    if (type.empty()) return;
    static const std::map<std::string, int> table = {
        {"click", 0}, {"drop_true", 1}, {"drop_false", 2}, {"flip", 3},      {"pick", 4},  {"slide", 5},
        {"suit", 6},  {"turn_deck", 7}, {"lose_score", 8}, {"win_score", 9}, {"ding", 10}, {"win", 11},
    };
    auto it = table.find(type);
    if (it == table.end()) return;
    const std::array<const std::shared_ptr<const AudioClip>*, 11> oneShots = {
        &Click, &DropTrue, &DropFalse, &Flip, &Pick, &Slide, &Suit, &TurnDeck, &LoseScore, &WinScore, &Ding};
    if (it->second < 11) {
        _audioSource->PlayOneShot(*oneShots[static_cast<size_t>(it->second)]);
        return;
    }
    _audioSource->clip = Win;
    _audioSource->setLoop(true);
    _audioSource->Play();
}

}  // namespace cascade
