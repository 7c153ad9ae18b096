#pragma once
// The screen fader: a black overlay above everything that fades out (to opaque, 0.7 s) and in (to clear,
// 0.8 s) in real time, with the app's four scene changes built on it. It lives on its own canvas, survives
// scene changes, is reached through Singleton<T>, and takes every pointer hit while the overlay shows.
#include <string>

#include "platform/Routine.h"
#include "shell/Singleton.h"

namespace cascade {

class Image;

class ScreenFader : public Singleton<ScreenFader> {
public:
    static constexpr const char* className = "ScreenFader";
    static constexpr float kFadeOutSeconds = 0.7f;
    static constexpr float kFadeInSeconds = 0.8f;
    static constexpr int kSortingOrder = 30000;

    // Splash: fade out at 0 s, the next scene of the build order at 1 s, fade in at 2 s.
    void FadeToNextScene();
    // Logs the name; fade out at 0 s, the scene at 0.7 s, fade in at 1.4 s.
    void FadeToScene(const std::string& sceneName);
    // Fade out at 0 s, the active scene again at 1.5 s, fade in at 2 s.
    void FadeAndReload();
    // Fade out at 0 s, the app ends at 1.25 s.
    void FadeAndQuit();

    void FadeOut() { fadeTo(1, kFadeOutSeconds); }
    void FadeIn() { fadeTo(0, kFadeInSeconds); }
    // The overlay's opacity now (0 clear, 1 black).
    float alpha() const { return alpha_; }

    void Awake() override;
    void Update() override;

private:
    // A new sequence replaces the running one.
    void run(Routine sequence);
    void fadeTo(float target, float seconds);
    void apply();
    Routine nextScene();
    Routine namedScene(std::string sceneName);
    Routine reload();
    Routine quit();

    Image* overlay_ = nullptr;
    float alpha_ = 0;
    float from_ = 0, target_ = 0, seconds_ = 0;
    double startedAt_ = 0;
};

}  // namespace cascade
