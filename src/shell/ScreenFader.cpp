/*
 * Runs timed scene changes behind a black overlay. A scene change hands a coroutine to run, which
 * drops the one in progress. The coroutine starts fades and loads at fixed times, while Update
 * moves the opacity frame by frame towards the last target set. A sequence does not wait for a
 * fade to finish, only for its own clock.
 */
#include "shell/ScreenFader.h"

#include <algorithm>

#include "platform/Application.h"
#include "platform/Canvas.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/SceneManager.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"

namespace cascade {

void ScreenFader::Awake() {
    auto& canvas = gameObject().AddComponent<Canvas>();
    canvas.sortingOrder = kSortingOrder;
    SceneObject& overlay = gameObject().CreateChild("Overlay");
    overlay.rect = {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}};
    overlay_ = &overlay.AddComponent<Image>();
    overlay_->color = {0, 0, 0, 0};
    apply();
}

void ScreenFader::fadeTo(float target, float seconds) {
    // Starting at the present opacity keeps an interrupted fade from jumping: from 0.4, a new fade
    // out still takes 0.7 s.
    from_ = alpha_;
    target_ = target;
    seconds_ = seconds;
    startedAt_ = Time::realtimeSinceStartup;
}

void ScreenFader::Update() {
    if (alpha_ == target_) return;
    // No duration means done at once, without dividing by zero. At the end the exact target is
    // assigned, so the equality test above stops further work.
    const double t = seconds_ > 0 ? (Time::realtimeSinceStartup - startedAt_) / seconds_ : 1.0;
    alpha_ = t >= 1 ? target_ : from_ + (target_ - from_) * static_cast<float>(std::max(0.0, t));
    apply();
}

void ScreenFader::apply() {
    if (!overlay_) return;
    overlay_->color.a = alpha_;
    // A clear overlay is switched off: it neither draws nor blocks.
    overlay_->gameObject().SetActive(alpha_ > 0);
}

void ScreenFader::run(Routine sequence) {
    StopAllCoroutines();
    StartCoroutine(std::move(sequence));
}

void ScreenFader::FadeToNextScene() {
    run(nextScene());
}
void ScreenFader::FadeToScene(const std::string& sceneName) {
    Log::info(sceneName);
    run(namedScene(sceneName));
}
void ScreenFader::FadeAndReload() {
    run(reload());
}
void ScreenFader::FadeAndQuit() {
    run(quit());
}

namespace {
// Every step of a sequence is timed from the call, so waits of whole frames do not add up.
WaitForSecondsRealtime at(double start, double seconds) {
    // With start 10 and seconds 2, a call at 11.02 waits 0.98 s, so the step still lands at 12.
    return {static_cast<float>(start + seconds - Time::realtimeSinceStartup)};
}
}  // namespace

Routine ScreenFader::nextScene() {
    const double start = Time::realtimeSinceStartup;
    FadeOut();
    co_await at(start, 1.0);
    SceneManager::LoadScene(SceneManager::activeSceneIndex() + 1);
    co_await at(start, 2.0);
    FadeIn();
}

// The name is taken by value because the coroutine uses it after a wait, when the caller's string
// may be gone.
Routine ScreenFader::namedScene(std::string sceneName) {
    const double start = Time::realtimeSinceStartup;
    FadeOut();
    co_await at(start, kFadeOutSeconds);
    SceneManager::LoadScene(sceneName);
    co_await at(start, 2.0 * kFadeOutSeconds);
    FadeIn();
}

Routine ScreenFader::reload() {
    const double start = Time::realtimeSinceStartup;
    FadeOut();
    co_await at(start, 1.5);
    SceneManager::LoadScene(SceneManager::activeSceneName());
    co_await at(start, 2.0);
    FadeIn();
}

Routine ScreenFader::quit() {
    const double start = Time::realtimeSinceStartup;
    FadeOut();
    co_await at(start, 1.25);
    Application::Quit();
}

}  // namespace cascade
