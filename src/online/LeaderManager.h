#pragma once
// The leaderboard screen: the two lists "Your" (the block of 100 ranks that holds the player) and "Top" (the
// best 100), each a scroll view of rows made once when the screen is created and afterwards only shown,
// hidden and rebound.
//
// It opens at once with the lists saved in the stored settings at the last download (also without a
// network), then uploads the player record and, when that succeeds, downloads both lists, saves them and
// updates the rows field by field. After each load the lists scroll so that the player's own row is in sight.
//
// The cache, per list (MyRank or Top): "leaders<list>Count", the entries "<list>1" ... "<list><count>" and,
// for MyRank, "leadersMyRankHead" and "leadersMyRankTail" (the block's first and last rank, decimal text). An
// entry is score:nickname:user id:location[:flag file]; "\" and ":" inside a field are written as "\\" and
// "\:", so what a player types never moves a field. Entries written without escapes read as before.
#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "online/LeaderBoard.h"
#include "platform/Component.h"
#include "platform/Routine.h"

namespace cascade {

class BackendManager;
class ScrollRect;
class Text;

class LeaderManager : public Component {
public:
    static constexpr int kRows = 100;
    static constexpr int kPooledRows = kRows + 1;  // the last one is never shown
    static constexpr const char* kRowTemplate = "Prefab/RankElement";
    static constexpr float kMoveScrollDelay = 0.7f;

    // Filled by the scene before the screen wakes up.
    Text* myRankRange = nullptr;
    Text* TitleText = nullptr;
    Text* MyRankText = nullptr;
    Text* TopText = nullptr;
    Text* OfflineText = nullptr;
    std::array<ScrollRect*, 2> listRankScroll{};
    SceneObject* connectRequirement = nullptr;
    std::array<SceneObject*, 2> contentGrid{};
    // What the screen covers whole (the menu's interface): hidden while the screen is open, so it costs no
    // drawing, and shown again when the screen closes.
    SceneObject* covered = nullptr;
    // The height of a row and the gap below it, in the content's units.
    float rowHeight = 64;
    float rowGap = 6;

    std::array<LeaderMap, 2> leaders;
    std::array<float, 2> _valueToMyRank{};
    Handle<BackendManager> gameSpark;
    std::shared_ptr<LeaderBoard> _leaderOfMy;
    std::array<std::vector<Handle<SceneObject>>, 2> rankObject;

    // The screen among the loaded scene objects, or null.
    static LeaderManager* Instance();

    void Awake() override;
    void Update() override;
    // Shows the screen again (the first showing is its creation): scroll, texts, and an upload when the own
    // row differs from the stored nickname or score.
    void Show();
    // Hides the screen; the menu is under it.
    void Close();

    void SyncAllLeader();
    void MoveScroll();
    // Fetches a missing flag file once per screen; rows of `userId` show it when it has arrived.
    void DownloadFlag(const std::string& url, const std::string& userId = {});
    void LoadFirst(TypeLeader t);
    void SetText();
    void CheckDiffent();
    void LoadRankObjects();
    void LoadNew(const LeaderMap& tempLeaders, TypeLeader t);
    void SavePlayerPrefs(const LeaderMap& tempLeaders, TypeLeader t);
    void DelayLoadRank(const LeaderMap& tempLeaders, TypeLeader t);

    // The scroll target of the own entry at place p of n.
    static float scrollTarget(int place, int count);
    // One cache entry and back.
    static std::string entryText(const LeaderBoard& record);
    static std::vector<std::string> entryFields(const std::string& text);

private:
    static size_t index(TypeLeader t) { return static_cast<size_t>(t); }
    std::shared_ptr<LeaderBoard> bindRow(TypeLeader t, int key);
    void markIfMine(const std::shared_ptr<LeaderBoard>& record, TypeLeader t, int place, int count);
    // Sets the content's height to the rows shown.
    void fitContent(TypeLeader t);
    Routine moveScrollLater();
    Routine fetchFlag(std::string url, std::string name);

    std::set<std::string> requestedFlags_;
    std::map<std::string, std::string> wantedFlags_;  // user id -> the flag file its rows wait for
};

}  // namespace cascade
