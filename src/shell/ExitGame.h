#pragma once
// The back key (Escape on desktop) leads to the exit flow: the rating request when it is due, the feedback
// question after a "No", and the exit confirmation, whose OK fades out and ends the app.
#include "platform/Component.h"

namespace cascade {

class ExitGame : public Component {
public:
    static constexpr int SoVanBaiChoiDeReview = 10;  // games between rating requests

    void Update() override;
    void ThoatMenuStart();

private:
    static void openExitConfirmation();
};

}  // namespace cascade
