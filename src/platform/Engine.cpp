/*
 * Advances the clocks, empties the input queue, runs component callbacks and then redraws as much
 * as the scene's signature calls for. Queued events and the display's own events share input_, and
 * dispatch turns them into pointer gestures, polled Input state or text field events. Components
 * are gathered once per frame as handles, so callbacks can create and destroy objects without
 * upsetting the loops. The order within frame matters: input state is cleared before events fill
 * it, and components read it afterwards in Update.
 */
#include "platform/Engine.h"

#include "platform/AudioMixer.h"
#include "platform/Camera.h"
#include "platform/Canvas.h"
#include "platform/Component.h"
#include "platform/EventSystem.h"
#include "platform/MainThread.h"
#include "platform/Renderer.h"
#include "platform/Routine.h"
#include "platform/SceneManager.h"
#include "platform/SceneObject.h"
#include "platform/TextInput.h"
#include "platform/Time.h"
#include "platform/Tween.h"

namespace cascade {
namespace {

// An inactive object cuts off its whole subtree. Parents are listed before their children, which
// fixes the order of Start and Update.
void collectComponents(SceneObject& object, std::vector<Handle<Component>>& out) {
    if (!object.activeSelf()) return;
    for (const auto& c : object.components())
        if (c->enabled) out.emplace_back(c.get());
    for (const auto& ch : object.children()) collectComponents(*ch, out);
}

// Looks only at direct children of the root, so a canvas nested deeper is not refitted by the
// engine.
void collectCanvases(SceneObject& object, std::vector<Canvas*>& out) {
    for (const auto& ch : object.children())
        if (auto* canvas = ch->GetComponent<Canvas>()) out.push_back(canvas);
}

}  // namespace

Engine& Engine::instance() {
    static Engine engine;
    return engine;
}

void Engine::fitCanvases() {
    std::vector<Canvas*> canvases;
    collectCanvases(SceneManager::sceneRoot(), canvases);
    collectCanvases(SceneManager::persistentRoot(), canvases);
    for (Canvas* c : canvases) c->fitTo(Camera::main());
}

void Engine::dispatch(const InputEvent& event) {
    auto& events = EventSystem::current();
    switch (event.type) {
        case InputEvent::Type::PointerDown:
            events.pointerDown(event.pointerId, event.position);
            break;
        case InputEvent::Type::PointerMove:
            events.pointerMove(event.pointerId, event.position);
            break;
        case InputEvent::Type::PointerUp:
            events.pointerUp(event.pointerId, event.position);
            break;
        // Wheel events carry their steps in the width and height fields.
        case InputEvent::Type::Wheel:
            events.scroll(event.position,
                          {static_cast<float>(event.width), static_cast<float>(event.height)});
            break;
        case InputEvent::Type::Back:
            // While a text field has the keyboard, the back key only ends the editing (as it closes a phone's
            // keyboard); otherwise it is the app's back key.
            if (TextInput::active())
                TextInput::push({TextInputEvent::Kind::Submit, {}});
            else
                Input::backPressed = true;
            break;
        case InputEvent::Type::Letter:
            // Typed letters belong to the text field that has the keyboard.
            if (!TextInput::active()) Input::letters.push_back({event.letter, event.ctrl});
            break;
        case InputEvent::Type::Key:
            if (!TextInput::active()) Input::keys.push_back(event.key);
            break;
        case InputEvent::Type::Quit:
            quitRequested = true;
            break;
        // An empty or unchanged size skips the display's resize, but the rest still runs. The
        // camera must have its new size before the canvases are fitted, and both come before
        // screenChanged, which recomputes world positions for drags in progress.
        case InputEvent::Type::Resize:
            if (event.width > 0 && event.height > 0 &&
                (event.width != static_cast<int>(Display::instance().size().x) ||
                 event.height != static_cast<int>(Display::instance().size().y)))
                Display::instance().resize(event.width, event.height);
            Camera::main().screenSize = Display::instance().size();
            forceDraw_ = true;
            fitCanvases();
            events.screenChanged();
            break;
    }
}

void Engine::frame(float dt, float realDt) {
    Time::deltaTime = dt;
    Time::time += dt;
    Time::unscaledDeltaTime = realDt;
    Time::realtimeSinceStartup += realDt;
    ++Time::frameCount;
    // Must precede dispatch, or this frame's presses and keys would be wiped before any component
    // saw them.
    Input::newFrame();

    std::vector<InputEvent> osEvents;
    Display::instance().poll(osEvents);
    for (const auto& e : osEvents) input_.push_back(e);

    // Hit tests during dispatch depend on where the canvases lie, so they are fitted first.
    fitCanvases();
    while (!input_.empty()) {
        // The event is copied and popped before dispatch because a handler may queue more input;
        // such events are handled in this same loop.
        const InputEvent event = input_.front();
        input_.pop_front();
        dispatch(event);
    }
    // Answers of web and backend requests, and other work handed over by other threads.
    MainThread::drain();

    // A component added during these callbacks waits for the next frame's list. One destroyed
    // meanwhile gives a null handle, and activity is tested again because an earlier callback may
    // have switched it off.
    std::vector<Handle<Component>> components;
    collectComponents(SceneManager::sceneRoot(), components);
    collectComponents(SceneManager::persistentRoot(), components);
    for (const auto& handle : components) {
        Component* c = handle.get();
        if (c && !c->started_ && c->isActiveAndEnabled()) {
            // Set before the call, so Start runs once even if it leads to further work on this
            // component.
            c->started_ = true;
            c->Start();
        }
    }
    // A second loop, so the Start calls of this frame are over before the first Update.
    for (const auto& handle : components) {
        Component* c = handle.get();
        if (c && c->started_ && c->isActiveAndEnabled()) c->Update();
    }
    RoutineRunner::step();
    Tween::step(dt);
    SceneManager::endOfFrame();
    AudioMixer::instance().advanceSilent(realDt);

    // Returning here leaves forceDraw_ set, so a pending full redraw waits until drawing is
    // switched on.
    if (!drawFrames) return;
    // Callbacks may have made canvases since the last fitting, and the signature should describe
    // the fitted scene.
    fitCanvases();
    const Renderer::Signature signature = Renderer::sceneSignature(Camera::main());
    if (forceDraw_ || signature.still != lastSignature_.still)
        Display::instance().render(clearColor);
    else if (signature.motion != lastSignature_.motion)
        // Only particles moved: where they were and where they are now is all that changed.
        Display::instance().renderArea(clearColor, lastSignature_.motionArea.united(signature.motionArea));
    lastSignature_ = signature;
    forceDraw_ = false;
    AudioMixer::instance().openPending();
}

}  // namespace cascade
