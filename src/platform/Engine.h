#pragma once
// One frame, in order: input events to the event system; the actions handed to the main thread (web and
// backend answers); Start of new components; Update of every active component; routines whose waits are over;
// tweens; particles; deferred destruction and a requested scene load; drawing, when something changed since
// the last frame drawn (only the particles' areas when nothing but particles changed); at start-up, once the
// first frame is drawn, the sound device.
#include <deque>
#include <functional>
#include <vector>

#include "platform/Display.h"
#include "platform/Math.h"
#include "platform/Renderer.h"

namespace cascade {

class Engine {
public:
    static Engine& instance();

    // Runs one frame of dt game seconds (and realDt real seconds).
    void frame(float dt, float realDt);
    // Queues an input event for the next frame (the OS's events and the driver's both come this way).
    void queueInput(const InputEvent& event) { input_.push_back(event); }

    // Draw frames to the display (windowed); headless frames are not drawn unless asked for.
    bool drawFrames = true;
    Color clearColor{0.04f, 0.30f, 0.19f, 1};
    bool quitRequested = false;

private:
    void dispatch(const InputEvent& event);
    void fitCanvases();
    std::deque<InputEvent> input_;
    Renderer::Signature lastSignature_;
    bool forceDraw_ = true;
};

}  // namespace cascade
