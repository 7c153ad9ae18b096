/*
 * Passes each click on to the shared SoundConfig instance.
 */
#include "scenes/ClickSound.h"

#include "common/SoundConfig.h"

namespace cascade {

void ClickSound::OnPointerClick(PointerEvent&) {
    SoundConfig::Instance().Play("click");
}

}  // namespace cascade
