/*
 * Turns a press of the back key into a chain of dialogs that ends in quitting, staying or opening
 * a web page. Stored settings choose where the chain starts, and the answers to the rating request
 * change them for the next press. Each dialog opens the next one from its button actions.
 */
#include "shell/ExitGame.h"

#include "common/SettingsKeys.h"
#include "platform/Application.h"
#include "platform/EventSystem.h"
#include "platform/Settings.h"
#include "shell/Links.h"
#include "shell/NotiBoard.h"
#include "shell/ScreenFader.h"

namespace cascade {

void ExitGame::Update() {
    if (Input::backPressed) ThoatMenuStart();
}

void ExitGame::openExitConfirmation() {
    NotiBoard::Instance().OpenNotiChoosen("Do you really want to exit game?", "OK", "Cancel", "Warning",
                                          [] {
                                              if (ScreenFader* fader = ScreenFader::Instance())
                                                  fader->FadeAndQuit();
                                          },
                                          {});
}

void ExitGame::ThoatMenuStart() {
    Settings& settings = Settings::instance();
    // The request is due once the games played reach the stored threshold: at a threshold of 10, 9
    // games lead straight to the confirmation and 10 games ask.
    if (settings.getInt(Keys::soVanBaiDaChoi) < settings.getInt(Keys::soVanReview) ||
        settings.getBool(Keys::rate_us)) {
        openExitConfirmation();
        return;
    }
    // The two writes of "rate_us" are saved with the next save, or when the app ends normally.
    NotiBoard::Instance().OpenNotiChoosen(
        "Do you like this game? Please give us 5* on the store.", "Ok", "No", "Later", "Rate us",
        [] {
            Settings::instance().setBool(Keys::rate_us, true);
            Application::OpenURL(Links::storePage);
            openExitConfirmation();
        },
        [] {
            Settings::instance().setBool(Keys::rate_us, true);
            NotiBoard::Instance().OpenNotiChoosen(
                "Would you like to send feedback?", "OK", "Cancel", "Warning",
                [] { Application::OpenURL(Links::feedbackForm); }, [] { openExitConfirmation(); });
        },
        [] {
            Settings& s = Settings::instance();
            // Raises the threshold, not the game count: after 12 games a threshold of 10 becomes
            // 20, so 8 more must be played.
            s.addToInt(Keys::soVanReview, ExitGame::SoVanBaiChoiDeReview);
            s.save();
            openExitConfirmation();
        });
}

}  // namespace cascade
