#pragma once
// One leaderboard entry: a downloaded record, or the record bound to a row of the leaderboard screen. Every
// setter ignores an equal value; a real change calls OnLeaderChange, which updates the bound row in just that
// field (the row binding), so a new download touches only the rows and fields that differ.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/Object.h"

namespace cascade {

class SceneObject;

// The two lists; the names are also parts of the stored cache keys.
enum class TypeLeader { MyRank = 0, Top = 1 };
const char* leaderTypeName(TypeLeader type);

struct LeaderEventArgs {
    LeaderEventArgs(int64_t rank, std::string changeType, TypeLeader leaderType)
        : ChangeType(std::move(changeType)), Rank(rank), LeaderType(leaderType) {}
    std::string ChangeType;  // "score", "displayName", "flag", "userId", "rank" or "location"
    int64_t Rank;
    TypeLeader LeaderType;
};

class LeaderBoard {
public:
    virtual ~LeaderBoard() = default;

    int64_t Rank() const { return rank_; }
    int64_t Score() const { return score_; }
    const std::string& DisplayName() const { return displayName_; }
    const std::string& UserId() const { return userId_; }
    // None until set; an empty flag is no flag.
    const std::optional<std::string>& Location() const { return location_; }
    const std::optional<std::string>& Flag() const { return flag_; }
    bool hasFlag() const { return flag_ && !flag_->empty(); }

    void setRank(int64_t value);
    void setScore(int64_t value);
    void setDisplayName(const std::string& value);
    void setUserId(const std::string& value);
    void setLocation(const std::string& value);
    void setFlag(const std::string& value);

    // The row of the screen this record shows in (none for a downloaded record), and its list.
    Handle<SceneObject> MyObject;
    TypeLeader type = TypeLeader::Top;

    // Passes a change to the row binding when the record has a row.
    virtual void OnLeaderChange(const LeaderEventArgs& e);
    // The row binding: updates the part of the row that shows the changed field.
    void l_LeaderChanged(const LeaderEventArgs& e);

    // Shown for another player whose record has no nickname.
    static constexpr const char* kNoNickname = "Player";

private:
    void setNameLine();
    void notify(const char* changeType) { OnLeaderChange(LeaderEventArgs(rank_, changeType, type)); }

    int64_t rank_ = -1;
    int64_t score_ = -1;
    std::string displayName_;
    std::string userId_;
    std::optional<std::string> location_;
    std::optional<std::string> flag_;
};

// A download or cache of one list: records by key (1 to 100), in ascending key order.
using LeaderMap = std::map<int, std::shared_ptr<LeaderBoard>>;

}  // namespace cascade
