/*
 * Starts the fader's next-scene sequence, or does nothing when Instance() is null.
 */
#include "shell/SplashLoad.h"

#include "shell/ScreenFader.h"

namespace cascade {

void SplashLoad::Start() {
    if (ScreenFader* fader = ScreenFader::Instance()) fader->FadeToNextScene();
}

}  // namespace cascade
