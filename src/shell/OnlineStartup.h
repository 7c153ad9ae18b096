#pragma once
// What the menu's start-up controller asks of the online layer. The shell does not know that layer; the
// scenes put an implementation here. With none set, the start-up behaves as without a network.
#include <functional>

#include "platform/Routine.h"

namespace cascade {

class OnlineStartup {
public:
    using Action = std::function<void()>;
    virtual ~OnlineStartup() = default;

    // The location lookup, as a timed routine of the caller.
    virtual Routine RequestLocation() = 0;
    // Signs in with the device identity; `success` runs after a successful sign-in.
    virtual void PlayerAuthentication(Action success) = 0;
    // Uploads the player record; `success` runs when it was accepted.
    virtual void SavePlayer(Action success) = 0;
    // Asks for the version data and stores it.
    virtual void CheckUpdateVersion() = 0;

    static inline OnlineStartup* current = nullptr;
};

}  // namespace cascade
