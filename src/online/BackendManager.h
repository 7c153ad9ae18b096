#pragma once
// The one component through which the app talks to the backend: sign-in and registration with the device
// identity, the waits on the client's availability and sign-in, the rolling log, and the events (player
// record, version data, the spare "fix_game").
//
// Answers arrive on the main thread. An answer that comes after the manager is gone (its scene was left)
// still updates "myId" and runs the caller's actions, but writes no log line into a destroyed manager.
#include <deque>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "online/LeaderBoard.h"
#include "platform/Component.h"

namespace cascade {

class BackendManager : public Component {
public:
    using Action = std::function<void()>;
    enum class LogType { Log, Warning, Error };

    static constexpr size_t kLogLines = 31;

    std::deque<std::string> myLogQueue;  // oldest first
    std::string myLog;                   // newest first, each line followed by a blank line
    // The backend user id signed in during this run (empty until the first success).
    static inline std::string myId;

    // Build settings: the backend's address (the local server of scripts/run.sh) and the one-character
    // suffix of the password key.
    static inline std::string backendUrl = "http://127.0.0.1:8480";
    static inline std::string passwordSuffix = "c";
    // Shows the notice for a barred account; wired by the scenes to the app's dialogs.
    static inline std::function<void()> showLockedNotice;

    // The manager among the loaded scene objects, or null.
    static BackendManager* Instance();

    void WaitAvailableAction(const Action& action);
    void WaitAuthenticationAction(const Action& action);

    // Signs in with the device identity; registers it when the backend does not know it. `success` runs
    // only after a successful sign-in, before "myId" changes. ReAuthentication changes nothing.
    void PlayerAuthentication(const Action& success, bool ReAuthentication);
    void RegisterPlayer();
    // Explicit credentials: registers, then signs in whatever the answer; `done` runs after the sign-in.
    void RegisterPlayer(const std::string& userName, const std::string& displayName, const Action& done);
    void PlayerAuthentication(const std::string& userName, const Action& done);

    // RC4 of value's bytes under keyS's bytes; the Base64 text of the result, or the raw bytes.
    static std::string RC4Encrypt(const std::string& value, const std::string& keyS, bool base64);
    // The password of a user name: RC4 of the user name's Base64 text under the user name plus the suffix,
    // as Base64.
    static std::string Password(const std::string& userName);
    static std::string Base64(const std::string& bytes);

    // Appends a line to the rolling log; callable from any thread (the append happens on the main thread).
    void HandleLog(const std::string& logString);
    // The append itself, on the main thread.
    void HandleLog(const std::string& logString, const std::string& stackTrace, LogType logType);

    static std::string GetMyBackendId() { return myId; }

    // ---- events
    // Uploads the stored score and the "NAME" text (nickname, city, country, flag).
    void SavePlayer(const Action& actionSuccess, const Action& actionFailed);
    // Asks for the version data and stores it.
    void CheckUpdateVersion(const Action& actionSuccess, const Action& actionFailed);
    void SpecialVersion(const Action& actionSuccess, const Action& actionFailed);

    // ---- leaderboard (LeaderSync.cpp)
    using LeaderAction = std::function<void(const LeaderMap&, TypeLeader)>;
    // Downloads one list: Top keyed by rank, MyRank keyed by the place within the block of 100 ranks that
    // holds the player. `actionSuccess` runs with a result that is not empty. Asked before a sign-in, the
    // request waits in the client's sign-in slot and runs again on every sign-in report.
    void SyncLeader(TypeLeader typeLeader, const LeaderAction& actionSuccess, const Action& actionFailed);
    static constexpr int kLeaderEntries = 100;
    // The records of one answer's entries (`data`), keyed as SyncLeader hands them on; nothing when an entry
    // lacks its rank, "XU" or "NAME". `myId` places the around-me block.
    static std::optional<LeaderMap> LeaderResult(const nlohmann::json& data, TypeLeader typeLeader,
                                                 const std::string& myId);

    // The "XU" attribute: the stored score as plain decimal text.
    static std::string PlayerScoreText();
    // The "NAME" attribute: nickname without line feeds, city, country and flag joined by "|". City and
    // country are shortened when needed so that the text stays within the server's 128 characters.
    static std::string PlayerRecordName();
    static constexpr size_t kMaxNameCharacters = 128;

private:
    void logAnswer(const std::string& operation, bool hasErrors, const std::string& jsonText,
                   const std::string& userId);
    static void storeMyId(const std::string& id, bool logChange);
};

}  // namespace cascade
