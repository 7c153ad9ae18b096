#include "scenes/ClickSound.h"

#include "shell/SoundConfig.h"

namespace cascade {

void ClickSound::OnPointerClick(PointerEvent&) {
    SoundConfig::Instance().Play("click");
}

}  // namespace cascade
