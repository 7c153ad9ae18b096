/*
 * Shows two ranked lists from the stored settings first and replaces them with downloaded ones
 * later. Awake builds the row pools, fills them through LoadFirst and asks for an upload, whose
 * success starts SyncAllLeader; each list that arrives goes through LoadNew, which stores it and
 * then updates the rows. Both ways of loading share bindRow, markIfMine and fitContent, and end
 * with a delayed scroll to the target markIfMine left. Flags missing on disk are fetched on the
 * side and set on the waiting records when their file exists.
 */
#include "online/LeaderManager.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>

#include "common/SettingsKeys.h"
#include "online/BackendManager.h"
#include "online/FlagFiles.h"
#include "online/LocationFromIP.h"
#include "platform/EventSystem.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/SceneManager.h"
#include "platform/SceneObject.h"
#include "platform/ScrollRect.h"
#include "platform/Settings.h"
#include "platform/Text.h"

namespace cascade {
namespace {

constexpr TypeLeader kLists[] = {TypeLeader::MyRank, TypeLeader::Top};

std::string countKey(TypeLeader t) {
    return std::string("leaders") + leaderTypeName(t) + "Count";
}

std::string entryKey(TypeLeader t, int key) {
    return leaderTypeName(t) + std::to_string(key);
}

// A stored decimal integer, or the fallback when the text is not one.
int64_t storedInteger(const std::string& text, int64_t fallback) {
    // The whole text must be a number in range: "12x", an empty text and an overflowing value give
    // the fallback.
    int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && at == end && !text.empty() ? value : fallback;
}

// A cached score: its whole part, a fraction dropped; 0 when it is not a number.
int64_t storedScore(const std::string& text) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return 0;
    // The range is checked before the cast, since casting a double that does not fit is undefined.
    // Written as a negation, the test also turns NaN into 0. The upper limit rounds up to 2^63 as
    // a double, so the strict comparison is needed to keep that value out.
    if (!(value > static_cast<double>(std::numeric_limits<int64_t>::min()) &&
          value < static_cast<double>(std::numeric_limits<int64_t>::max())))
        return 0;
    return static_cast<int64_t>(value);
}

std::string escapeField(const std::string& field) {
    std::string out;
    out.reserve(field.size());
    for (const char ch : field) {
        // The backslash is escaped as well as the colon; otherwise a name ending in a backslash
        // would swallow the separator after it when read back.
        if (ch == '\\' || ch == ':') out.push_back('\\');
        out.push_back(ch);
    }
    return out;
}

bool isMyId(const std::string& userId) {
    return !userId.empty() && userId == Settings::instance().getString(Keys::myId);
}

}  // namespace

LeaderManager* LeaderManager::Instance() {
    for (SceneObject* root : {&SceneManager::sceneRoot(), &SceneManager::persistentRoot()})
        if (auto* screen = root->GetComponentInChildren<LeaderManager>(true)) return screen;
    return nullptr;
}

// MoveScroll subtracts the result from 1: place 50 of 100 gives 0.49 and so position 0.51. The
// first three and the places from 98 on aim just past the ends. The count must not be 0; the
// callers pass it from inside a loop over the entries, so it is at least 1 there.
float LeaderManager::scrollTarget(int place, int count) {
    if (place <= 3) return -0.001f;
    if (place >= 98) return 1.001f;
    return static_cast<float>(place - 1) / static_cast<float>(count);
}

std::string LeaderManager::entryText(const LeaderBoard& record) {
    // The location is written even when empty, so an entry has at least the four fields LoadFirst
    // asks for; only the flag may be absent. Score 1200, name "A:b", id "u1" and nothing else
    // become "1200:A\:b:u1:".
    std::string text = std::to_string(record.Score()) + ":" + escapeField(record.DisplayName()) + ":" +
                       escapeField(record.UserId()) + ":" + escapeField(record.Location().value_or(""));
    if (record.hasFlag()) text += ":" + escapeField(*record.Flag());
    return text;
}

std::vector<std::string> LeaderManager::entryFields(const std::string& text) {
    // Starting with one field means that an empty text gives one empty field, and a text ending in
    // ":" gets an empty last field.
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        // Only the two escapes the writer makes are read as escapes; any other "\" is a letter.
        if (ch == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == ':')) {
            // Stepping over the backslash takes the next character as plain text, so an escaped
            // ":" does not start a field.
            fields.back().push_back(text[++i]);
        } else if (ch == ':') {
            fields.emplace_back();
        } else {
            fields.back().push_back(ch);
        }
    }
    return fields;
}

void LeaderManager::Awake() {
    // The rows must exist before LoadFirst, because bindRow only takes rows from the pools.
    LoadRankObjects();
    LoadFirst(TypeLeader::Top);
    LoadFirst(TypeLeader::MyRank);
    gameSpark = BackendManager::Instance();
    // The upload may answer after the screen is gone, so the callback holds a handle and tests it
    // instead of keeping a bare pointer.
    const Handle<LeaderManager> self(this);
    if (gameSpark)
        gameSpark->SavePlayer(
            [self] {
                if (self) self->SyncAllLeader();
            },
            {});
    gameObject().SetAsFirstSibling();
    if (covered) covered->SetActive(false);
    // The first showing; its upload is the one above.
    StartCoroutine(moveScrollLater());
    SetText();
}

void LeaderManager::Update() {
    // The back key closes the screen. The screen sits before the menu's objects, so its Update runs first
    // and the menu's exit flow does not see the key.
    if (Input::backPressed && gameObject().activeInHierarchy()) {
        Input::backPressed = false;
        Close();
    }
}

void LeaderManager::Show() {
    gameObject().SetActive(true);
    if (covered) covered->SetActive(false);
    StartCoroutine(moveScrollLater());
    SetText();
    CheckDiffent();
}

void LeaderManager::Close() {
    gameObject().SetActive(false);
    if (covered) covered->SetActive(true);
}

void LeaderManager::SetText() {
    if (TitleText) TitleText->text = "High Score";
    if (MyRankText) MyRankText->text = "Your";
    if (TopText) TopText->text = "Top";
    if (OfflineText) OfflineText->text = "Please make sure you are connected to the internet.";
}

void LeaderManager::LoadRankObjects() {
    for (const TypeLeader t : kLists) {
        auto& pool = rankObject[index(t)];
        pool.clear();
        SceneObject* content = contentGrid[index(t)];
        for (int i = 0; i < kPooledRows; ++i) {
            SceneObject* row = Templates::Instantiate(kRowTemplate, content);
            // When the template gives no row the pool just stays shorter; the code that uses it
            // checks its size.
            if (!row) break;
            row->SetParent(content, false);
            // Rows stack from the content's top edge, stretched over its width.
            row->rect.anchorMin = {0, 1};
            row->rect.anchorMax = {1, 1};
            row->rect.pivot = {0.5f, 1};
            row->rect.sizeDelta = {0, rowHeight};
            // With the default height 64 and gap 6, the row at index 2 sits at -140.
            row->anchoredPosition = {0, -static_cast<float>(i) * (rowHeight + rowGap), 0};
            row->SetActive(false);
            pool.emplace_back(row);
        }
        _valueToMyRank[index(t)] = 0;
    }
}

// Puts a fresh record under the key and ties it to the pooled row, key 1 to pool[0]. The new
// record starts unset, so the setters called next see changes and fill the row. A key without a
// pooled row still gets a record, which then holds data without showing it.
std::shared_ptr<LeaderBoard> LeaderManager::bindRow(TypeLeader t, int key) {
    auto record = std::make_shared<LeaderBoard>();
    record->type = t;
    const auto& pool = rankObject[index(t)];
    if (key >= 1 && key <= static_cast<int>(pool.size())) {
        if (SceneObject* row = pool[static_cast<size_t>(key - 1)].get()) {
            record->MyObject = row;
            row->SetActive(true);
            // A pooled row may still show an earlier record's highlight and flag.
            if (Image* background = row->GetComponent<Image>()) background->enabled = false;
            if (SceneObject* flag = row->FindChild("Flag"))
                if (Image* image = flag->GetComponent<Image>()) image->color = {1, 1, 1, 0};
        }
    }
    leaders[index(t)][key] = record;
    return record;
}

void LeaderManager::markIfMine(const std::shared_ptr<LeaderBoard>& record, TypeLeader t, int place,
                               int count) {
    // An empty id matches nobody, so without a stored player id no row is taken for the player's
    // own.
    if (!isMyId(record->UserId())) return;
    // The target is kept per list for MoveScroll, while the record is shared by both lists and
    // read by CheckDiffent.
    _valueToMyRank[index(t)] = scrollTarget(place, count);
    _leaderOfMy = record;
}

void LeaderManager::fitContent(TypeLeader t) {
    SceneObject* content = contentGrid[index(t)];
    if (!content) return;
    int shown = 0;
    for (const auto& row : rankObject[index(t)])
        if (row && row->activeSelf()) ++shown;
    // The gap counts only between rows: three rows at the defaults need 3 * 70 - 6 = 204. It
    // counts active rows, so callers show and hide rows first.
    const float height = shown > 0 ? static_cast<float>(shown) * (rowHeight + rowGap) - rowGap : 0;
    content->setSize({content->size().x, height});
}

void LeaderManager::LoadFirst(TypeLeader t) {
    Settings& settings = Settings::instance();
    leaders[index(t)].clear();
    for (const auto& row : rankObject[index(t)])
        if (row) row->SetActive(false);
    // The stored count is capped at kRows, so the spare pooled row is not bound here.
    const int count = std::min(settings.getInt(countKey(t)), kRows);
    if (connectRequirement) connectRequirement->SetActive(count <= 0);
    if (SceneObject* content = contentGrid[index(t)]) content->SetActive(count > 0);
    int64_t head = 1;
    if (t == TypeLeader::MyRank) {
        head = storedInteger(settings.getString("leadersMyRankHead"), 1);
        // The shown range ends at 100 or later, even when fewer ranks were stored or the tail is
        // missing.
        const int64_t tail =
            std::max<int64_t>(storedInteger(settings.getString("leadersMyRankTail"), 0), 100);
        if (myRankRange) myRankRange->text = "(" + std::to_string(head) + "-" + std::to_string(tail) + ")";
    }
    for (int i = 1; i <= count; ++i) {
        const std::shared_ptr<LeaderBoard> record = bindRow(t, i);
        // The around-me rows show the real rank: the block's first rank plus the place.
        record->setRank(t == TypeLeader::MyRank ? head + i - 1 : i);
        const std::string entry = settings.getString(entryKey(t, i));
        if (entry.empty()) break;
        const std::vector<std::string> fields = entryFields(entry);
        if (fields.size() >= 4) {
            // The id goes first: when the nickname is empty, the binding checks whose record it is
            // to choose between the stored nickname and the neutral one, and then keeps that
            // choice in the record.
            record->setUserId(fields[2]);
            record->setScore(storedScore(fields[0]));
            record->setDisplayName(fields[1]);
            record->setLocation(fields[3]);
            if (fields.size() >= 5) record->setFlag(fields[4]);
        }
        markIfMine(record, t, i, count);
    }
    fitContent(t);
    StartCoroutine(moveScrollLater());
}

// Uploads only when the player's own row is out of date, for example when it shows 500 and the
// stored score is 650. A successful upload then downloads both lists again. Without an own row
// there is nothing to compare and nothing is sent.
void LeaderManager::CheckDiffent() {
    if (!_leaderOfMy) return;
    const Settings& settings = Settings::instance();
    if (_leaderOfMy->DisplayName() == settings.getString(Keys::playerName) &&
        _leaderOfMy->Score() == settings.getLong(Keys::score))
        return;
    if (BackendManager* manager = gameSpark.get()) {
        const Handle<LeaderManager> self(this);
        manager->SavePlayer(
            [self] {
                if (self) self->SyncAllLeader();
            },
            {});
    }
}

void LeaderManager::SyncAllLeader() {
    // The manager may not have existed when Awake looked for it, so it is looked up again here.
    BackendManager* manager = gameSpark ? gameSpark.get() : BackendManager::Instance();
    if (!manager) return;
    const Handle<LeaderManager> self(this);
    for (const TypeLeader t : kLists) {
        manager->SyncLeader(
            t,
            [self](const LeaderMap& temp, TypeLeader type) {
                if (self) self->LoadNew(temp, type);
            },
            [] {});
    }
}

void LeaderManager::LoadNew(const LeaderMap& tempLeaders, TypeLeader t) {
    SavePlayerPrefs(tempLeaders, t);
    if (connectRequirement) connectRequirement->SetActive(false);
    if (SceneObject* content = contentGrid[index(t)]) content->SetActive(true);
    DelayLoadRank(tempLeaders, t);
}

void LeaderManager::SavePlayerPrefs(const LeaderMap& tempLeaders, TypeLeader t) {
    Settings& settings = Settings::instance();
    int64_t largest = 0;
    // Starts at the largest value so that the first record replaces it. This relies on a list that
    // is not empty, which SyncLeader ensures before it calls the success action.
    int64_t smallest = std::numeric_limits<int64_t>::max();
    for (const auto& [key, record] : tempLeaders) {
        settings.setString(entryKey(t, key), entryText(*record));
        largest = std::max(largest, record->Rank());
        smallest = std::min(smallest, record->Rank());
    }
    if (t == TypeLeader::MyRank) {
        largest = std::max<int64_t>(largest, 100);
        if (myRankRange)
            myRankRange->text = "(" + std::to_string(smallest) + "-" + std::to_string(largest) + ")";
        settings.setString("leadersMyRankHead", std::to_string(smallest));
        settings.setString("leadersMyRankTail", std::to_string(largest));
    }
    // Entries past a smaller new count stay in the settings, but LoadFirst stops at this count and
    // does not read them.
    settings.setInt(countKey(t), static_cast<int>(tempLeaders.size()));
    settings.save();
}

void LeaderManager::DelayLoadRank(const LeaderMap& tempLeaders, TypeLeader t) {
    LeaderMap& shown = leaders[index(t)];
    const int n = static_cast<int>(tempLeaders.size());
    // Keys past the new size are dropped first, with their rows hidden; erase returns the next
    // position, so the loop goes on without using an erased iterator.
    for (auto it = shown.begin(); it != shown.end();) {
        if (it->first > n) {
            if (SceneObject* row = it->second->MyObject.get()) row->SetActive(false);
            it = shown.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& [key, v] : tempLeaders) {
        auto found = shown.find(key);
        // An existing record is reused, so setters with equal values leave its row alone; only a
        // new key binds a row.
        const std::shared_ptr<LeaderBoard> record = found != shown.end() ? found->second : bindRow(t, key);
        record->setUserId(v->UserId());
        // Around me, a row shows the entry's real rank, not its place in the block.
        record->setRank(t == TypeLeader::MyRank ? v->Rank() : key);
        record->setDisplayName(v->DisplayName());
        record->setScore(v->Score());
        // A missing location or flag is written as empty text, not skipped, because the reused
        // record may still hold those of the player shown here before.
        record->setLocation(v->Location().value_or(""));
        record->setFlag(v->Flag().value_or(""));
        markIfMine(record, t, key, n);
    }
    const auto& pool = rankObject[index(t)];
    // This also hides pooled rows that have no record in the list.
    for (int key = n + 1; key <= kRows && key <= static_cast<int>(pool.size()); ++key)
        if (SceneObject* row = pool[static_cast<size_t>(key - 1)].get()) row->SetActive(false);
    fitContent(t);
    StartCoroutine(moveScrollLater());
}

void LeaderManager::MoveScroll() {
    for (const TypeLeader t : kLists)
        if (ScrollRect* scroll = listRankScroll[index(t)])
            scroll->setVerticalNormalizedPosition(1 - _valueToMyRank[index(t)]);
}

Routine LeaderManager::moveScrollLater() {
    // The targets are read after the wait, so a list loaded in the meantime is scrolled to its
    // newest target.
    co_await WaitForSeconds{kMoveScrollDelay};
    MoveScroll();
}

void LeaderManager::DownloadFlag(const std::string& url, const std::string& userId) {
    Log::info("Download: " + url);
    const size_t slash = url.rfind('/');
    // Only the part after the last "/" counts, and the download address is built from FlagLink,
    // not from the given one. A bare file name, as the leaderboard download passes it, works too.
    const std::string last = slash == std::string::npos ? url : url.substr(slash + 1);
    const std::optional<std::string> name = FlagFiles::FlagName(last);
    if (!name) return;  // not a plain flag file name: nothing is fetched
    // Noted before the check for a running request, so a second player with the same flag is also
    // served when the one fetch ends.
    if (!userId.empty()) wantedFlags_[userId] = *name;
    if (!requestedFlags_.insert(*name).second) return;  // on its way already, for another row
    StartCoroutine(fetchFlag(LocationFromIP::FlagLink + *name, *name));
}

// The strings are taken by value because the coroutine goes on after its caller has returned, when
// references to the caller's strings would no longer be valid.
Routine LeaderManager::fetchFlag(std::string url, std::string name) {
    co_await FlagFiles::DownAndSaveSprite(std::move(url));
    // Success is judged by the file being there. After a success the name stays in
    // requestedFlags_, so this screen does not fetch it again.
    if (!FlagFiles::CheckExistFile(FlagFiles::PathFlag(), name)) {
        requestedFlags_.erase(name);  // the next download may try again
        co_return;
    }
    // Every shown row that waited for this flag shows it now.
    for (LeaderMap& list : leaders) {
        for (auto& [key, record] : list) {
            const auto wanted = wantedFlags_.find(record->UserId());
            // The wanted name is compared because a user may by now wait for another flag. A
            // record that already has a flag keeps it.
            if (!record->hasFlag() && wanted != wantedFlags_.end() && wanted->second == name)
                record->setFlag(name);
        }
    }
}

}  // namespace cascade
