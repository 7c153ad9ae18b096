#pragma once
// On an effect template: the effect's object destroys itself timeLife seconds after it starts.
#include "platform/Component.h"

namespace cascade {

class DestroyFirework : public Component {
public:
    float timeLife = 2;
    void Start() override;
};

}  // namespace cascade
