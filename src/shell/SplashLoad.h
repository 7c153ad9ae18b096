#pragma once
// The splash scene's one behaviour: as the scene starts, fade over to the next scene of the build order.
#include "platform/Component.h"

namespace cascade {

class SplashLoad : public Component {
public:
    void Start() override;
};

}  // namespace cascade
