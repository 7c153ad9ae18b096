/*
 * Holds a leaderboard record and keeps the row bound to it up to date. A setter stores a changed
 * value and sends an event naming the field; OnLeaderChange passes it on only when the record has
 * a row, and l_LeaderChanged then redraws the parts that depend on that field. The user id should
 * be set before the name and location, because the binding uses it to choose the text for a
 * missing nickname.
 */
#include "online/LeaderBoard.h"

#include "common/SettingsKeys.h"
#include "common/Utils.h"
#include "online/FlagFiles.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Settings.h"
#include "platform/Text.h"
#include "platform/Texture.h"

namespace cascade {
namespace {

template <class T>
T* childComponent(SceneObject& row, const char* name) {
    SceneObject* child = row.FindChild(name);
    return child ? child->GetComponent<T>() : nullptr;
}

bool isMine(const std::string& userId) {
    return !userId.empty() && userId == Settings::instance().getString(Keys::myId);
}

}  // namespace

const char* leaderTypeName(TypeLeader type) {
    return type == TypeLeader::MyRank ? "MyRank" : "Top";
}

void LeaderBoard::setRank(int64_t value) {
    // The member is written before notify, because the event copies rank_ and the binding reads
    // the other fields from the record. The other setters keep the same order.
    if (rank_ == value) return;
    rank_ = value;
    notify("rank");
}

void LeaderBoard::setScore(int64_t value) {
    if (score_ == value) return;
    score_ = value;
    notify("score");
}

void LeaderBoard::setDisplayName(const std::string& value) {
    if (displayName_ == value) return;
    displayName_ = value;
    notify("displayName");
}

void LeaderBoard::setUserId(const std::string& value) {
    if (userId_ == value) return;
    userId_ = value;
    notify("userId");
}

void LeaderBoard::setLocation(const std::string& value) {
    // An unset location differs from an empty one, so the first call notifies even with an empty
    // text. That lets the binding fill in a missing nickname, although setting an empty name on a
    // new record changes nothing.
    if (location_ == value) return;
    location_ = value;
    notify("location");
}

void LeaderBoard::setFlag(const std::string& value) {
    if (flag_ == value) return;
    flag_ = value;
    notify("flag");
}

void LeaderBoard::OnLeaderChange(const LeaderEventArgs& e) {
    if (MyObject) l_LeaderChanged(e);
}

void LeaderBoard::setNameLine() {
    SceneObject* row = MyObject.get();
    Text* line = row ? childComponent<Text>(*row, "TextTen") : nullptr;
    if (!line) return;
    // Nicknames and locations are typed by other players: their tags are shown as typed, never applied.
    std::string text = Utils::BoldText(Text::escapeMarkup(displayName_));
    if (location_ && !location_->empty())
        text += Utils::ResizeText(" from ", 30) + Utils::BoldText(Text::escapeMarkup(*location_));
    line->text = text;
}

void LeaderBoard::l_LeaderChanged(const LeaderEventArgs& e) {
    SceneObject* row = MyObject.get();
    if (!row) return;
    const std::string& change = e.ChangeType;
    if (change == "avatarID") return;
    if (change == "score") {
        if (Text* score = childComponent<Text>(*row, "TextXu")) {
            score->text = Utils::FormatN0(score_);
            if (isMine(userId_)) score->text += Utils::ColorTextByName("<b> (Your)</b>", "black");
        }
        setNameLine();
    } else if (change == "location" || change == "displayName" || change == "flag") {
        // A record without a nickname: the player's own shows the stored nickname, any other a neutral one.
        if (displayName_.empty()) {
            const std::string own = Settings::instance().getString(Keys::playerName);
            // Written directly, not through setDisplayName, so that no second event starts inside
            // this one.
            displayName_ = isMine(userId_) && !own.empty() ? own : kNoNickname;
        }
        setNameLine();
        if (Image* flag = childComponent<Image>(*row, "Flag")) {
            std::shared_ptr<Texture> picture = hasFlag() ? FlagFiles::LoadFlagSprite(*flag_) : nullptr;
            // With no picture the image turns fully transparent, so a row reused for another
            // player does not keep showing the old flag.
            flag->sprite = picture;
            flag->color = picture ? Color{1, 1, 1, 1} : Color{1, 1, 1, 0};
        }
    } else if (change == "userId") {
        if (Image* background = row->GetComponent<Image>()) background->enabled = isMine(userId_);
        // The score's "(Your)" mark follows the user id too.
        if (Text* score = childComponent<Text>(*row, "TextXu"); score && score_ >= 0) {
            score->text = Utils::FormatN0(score_);
            if (isMine(userId_)) score->text += Utils::ColorTextByName("<b> (Your)</b>", "black");
        }
    } else if (change == "rank") {
        static const char* const medals[] = {"Sprites/icon_rank_gd", "Sprites/icon_rank_sr",
                                             "Sprites/icon_rank_bn"};
        SceneObject* icon = row->FindChild("Icon");
        SceneObject* number = row->FindChild("MyRank");
        // Ranks 1 to 3 show a medal and the others a number: rank 2 takes medals[1] and hides the
        // number, rank 4 writes "4" and hides the icon.
        const bool medal = e.Rank >= 1 && e.Rank <= 3;
        if (medal && icon) {
            if (Image* image = icon->GetComponent<Image>())
                image->sprite = TextureCache::get(medals[e.Rank - 1]);
        }
        if (!medal && number) {
            if (Text* text = number->GetComponent<Text>()) text->text = std::to_string(e.Rank);
        }
        if (icon) icon->SetActive(medal);
        if (number) number->SetActive(!medal);
    } else {
        Log::info("Hanlder change leader failed with type: " + change);
    }
}

}  // namespace cascade
