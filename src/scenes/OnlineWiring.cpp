// Connects the shell's start-up controller and dialogs to the online layer.
#include "online/BackendManager.h"
#include "online/LeaderManager.h"
#include "online/LocationFromIP.h"
#include "platform/SceneObject.h"
#include "scenes/Scenes.h"
#include "shell/NotiBoard.h"
#include "shell/OnlineStartup.h"

namespace cascade {
namespace {

class OnlineServices : public OnlineStartup {
public:
    Routine RequestLocation() override { return LocationFromIP::RequestLocation(); }
    void PlayerAuthentication(Action success) override {
        if (BackendManager* manager = BackendManager::Instance())
            manager->PlayerAuthentication(success, false);
    }
    void SavePlayer(Action success) override {
        // A leaderboard screen open at that moment shows the lists as they are after the upload.
        if (BackendManager* manager = BackendManager::Instance())
            manager->SavePlayer(
                [success] {
                    if (success) success();
                    if (LeaderManager* screen = LeaderManager::Instance()) screen->SyncAllLeader();
                },
                {});
    }
    void CheckUpdateVersion() override {
        if (BackendManager* manager = BackendManager::Instance()) manager->CheckUpdateVersion({}, {});
    }
};

}  // namespace

void registerOnlineServices() {
    static OnlineServices services;
    OnlineStartup::current = &services;
    BackendManager::showLockedNotice = [] {
        NotiBoard::Instance().OpenNoti("Warning", "OK", "Are you hacking?", {});
    };
}

}  // namespace cascade
