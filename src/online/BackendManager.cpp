/*
 * Sends requests through BackendClient and handles each outcome in a callback. Signing in derives
 * a password from the device identity through Base64 and RC4; an "UNRECOGNISED" answer leads on to
 * a registration, and a good answer of either kind ends in storeMyId. Callbacks that need the
 * manager hold a Handle and test it before touching members, while the id is static and needs no
 * manager. Log lines go through MainThread, which keeps the queue and its joined text on one
 * thread.
 */
#include "online/BackendManager.h"

#include <array>

#include "common/SettingsKeys.h"
#include "online/DeviceUniqueIdentifier.h"
#include "platform/BackendClient.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/SceneManager.h"
#include "platform/SceneObject.h"
#include "platform/Settings.h"

namespace cascade {
namespace {

using Response = BackendClient::AuthenticationResponse;

// Empty when the errors are not an object, lack "DETAILS" or hold no string there: find gives
// end() on a non-object, and the type test keeps get from throwing.
std::string detailsOf(const nlohmann::json& errors) {
    const auto details = errors.find("DETAILS");
    return details != errors.end() && details->is_string() ? details->get<std::string>() : std::string();
}

// The replace handler puts U+FFFD in place of invalid UTF-8, where the default one would throw
// inside an answer callback.
std::string errorsText(const nlohmann::json& errors) {
    return errors.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

size_t codePoints(const std::string& text) {
    size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

// The first `keep` code points of a UTF-8 text.
std::string firstCodePoints(const std::string& text, size_t keep) {
    size_t seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Cuts only at a byte that starts a code point, so no character is split. `seen` advances
        // on such bytes alone: in "aéb" with keep 2 they sit at 0, 1 and 3, and the cut at 3
        // leaves "aé".
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && seen++ == keep) return text.substr(0, i);
    }
    return text;
}

}  // namespace

BackendManager* BackendManager::Instance() {
    for (SceneObject* root : {&SceneManager::sceneRoot(), &SceneManager::persistentRoot()})
        if (auto* manager = root->GetComponentInChildren<BackendManager>(true)) return manager;
    return nullptr;
}

// ---- waits

void BackendManager::WaitAvailableAction(const Action& action) {
    BackendClient& client = BackendClient::instance();
    if (client.available()) {
        action();
        return;
    }
    const Handle<BackendManager> self(this);
    // The listener ignores its argument and goes back through WaitAvailableAction, which asks the
    // client again and renews the wait if needed. The action is copied because the caller's
    // reference may be gone by then; without the manager it is dropped.
    client.setAvailabilityListener([self, action](bool) {
        if (self) self->WaitAvailableAction(action);
    });
}

void BackendManager::WaitAuthenticationAction(const Action& action) {
    BackendClient& client = BackendClient::instance();
    if (client.authenticated()) {
        action();
        return;
    }
    const Handle<BackendManager> self(this);
    // A report that leaves the client signed out is passed over. Nothing here removes the listener
    // after a success, so an action given to this wait must tolerate running more than once.
    client.setAuthenticationListener([self, action](const std::string&) {
        if (self && BackendClient::instance().authenticated()) self->WaitAuthenticationAction(action);
    });
}

// ---- identity, registration and sign-in

std::string BackendManager::Base64(const std::string& bytes) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    // Packs up to three bytes into a 24-bit group and reads it as four 6-bit indexes. Missing
    // bytes stay zero and their places become "=": the single byte "M" (77) gives the indexes 19
    // and 16, hence "TQ==".
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        uint32_t group = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (n > 1) group |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        if (n > 2) group |= static_cast<unsigned char>(bytes[i + 2]);
        out += alphabet[(group >> 18) & 63];
        out += alphabet[(group >> 12) & 63];
        out += n > 1 ? alphabet[(group >> 6) & 63] : '=';
        out += n > 2 ? alphabet[group & 63] : '=';
    }
    return out;
}

std::string BackendManager::RC4Encrypt(const std::string& value, const std::string& keyS, bool base64) {
    std::array<unsigned char, 256> state{};
    for (size_t i = 0; i < state.size(); ++i) state[i] = static_cast<unsigned char>(i);
    // An empty key skips the key schedule, since i % keyS.size() would divide by zero.
    if (!keyS.empty()) {
        size_t j = 0;
        for (size_t i = 0; i < state.size(); ++i) {
            j = (j + state[i] + static_cast<unsigned char>(keyS[i % keyS.size()])) & 255;
            std::swap(state[i], state[j]);
        }
    }
    std::string out(value.size(), '\0');
    size_t i = 0, j = 0;
    // Each byte is XORed with the next keystream byte, so the same key turns the raw result back
    // into the input. The result can hold zero bytes, which std::string carries by its length.
    for (size_t k = 0; k < value.size(); ++k) {
        i = (i + 1) & 255;
        j = (j + state[i]) & 255;
        std::swap(state[i], state[j]);
        out[k] = static_cast<char>(static_cast<unsigned char>(value[k]) ^ state[(state[i] + state[j]) & 255]);
    }
    return base64 ? Base64(out) : out;
}

// Depends only on the user name and passwordSuffix, so it is computed anew when needed and not
// stored. With another suffix, accounts registered under the former one could no longer sign in.
std::string BackendManager::Password(const std::string& userName) {
    return RC4Encrypt(Base64(userName), userName + passwordSuffix, true);
}

void BackendManager::logAnswer(const std::string& operation, bool hasErrors, const std::string& jsonText,
                               const std::string& userId) {
    HandleLog(operation + ".JSON:" + jsonText);
    HandleLog(operation + ".HasErrors:" + (hasErrors ? "True" : "False"));
    HandleLog(operation + ".UserId:" + userId);
}

void BackendManager::storeMyId(const std::string& id, bool logChange) {
    myId = id;
    if (logChange) Log::info("Change my id: " + id);
    Settings& settings = Settings::instance();
    settings.setString(Keys::myId, id);
    settings.save();
}

void BackendManager::PlayerAuthentication(const Action& success, bool /*ReAuthentication*/) {
    const std::string userName = DeviceUniqueIdentifier::SinhId();
    const Handle<BackendManager> self(this);
    BackendClient::instance().authentication(
        userName, Password(userName), [self, success](const Response& answer) {
            if (self)
                self->logAnswer("PlayerAuthentication", answer.hasErrors, answer.jsonText, answer.userId);
            // An unknown identity is registered without running `success`, even if the
            // registration works. A locked account gets the notice, and other errors end after the
            // log lines.
            if (answer.hasErrors) {
                const std::string details = detailsOf(answer.errors);
                if (details == "UNRECOGNISED") {
                    if (self) self->RegisterPlayer();
                } else if (details == "LOCKED") {
                    if (showLockedNotice) showLockedNotice();
                }
                return;
            }
            if (success) success();
            storeMyId(answer.userId, false);
        });
}

void BackendManager::RegisterPlayer() {
    const std::string userName = DeviceUniqueIdentifier::SinhId();
    const Handle<BackendManager> self(this);
    BackendClient::instance().registration("-", userName, Password(userName), [self](const Response& answer) {
        if (self) self->logAnswer("RegisterPlayer", answer.hasErrors, answer.jsonText, answer.userId);
        if (!answer.hasErrors) storeMyId(answer.userId, true);
    });
}

void BackendManager::RegisterPlayer(const std::string& userName, const std::string& displayName,
                                    const Action& done) {
    const Handle<BackendManager> self(this);
    // The sign-in starts inside the registration's answer because a new account must exist first.
    // It follows a refusal too, so a user name that is already registered can still sign in.
    BackendClient::instance().registration(
        displayName, userName, Password(userName), [self, userName, done](const Response& answer) {
            if (self) {
                self->logAnswer("RegisterPlayer", answer.hasErrors, answer.jsonText, answer.userId);
                self->PlayerAuthentication(userName, done);
            }
            if (!answer.hasErrors) storeMyId(answer.userId, true);
        });
}

void BackendManager::PlayerAuthentication(const std::string& userName, const Action& done) {
    const Handle<BackendManager> self(this);
    BackendClient::instance().authentication(
        userName, Password(userName), [self, done](const Response& answer) {
            if (self)
                self->logAnswer("PlayerAuthentication", answer.hasErrors, answer.jsonText, answer.userId);
            // Runs on errors as well, so `done` means that the attempt has ended, not that it
            // succeeded. An unknown user is not registered here, which keeps the two explicit
            // methods from calling each other in a circle.
            if (done) done();
            if (!answer.hasErrors) storeMyId(answer.userId, true);
        });
}

// ---- rolling log

void BackendManager::HandleLog(const std::string& logString) {
    const Handle<BackendManager> self(this);
    MainThread::post([self, logString] {
        if (self) self->HandleLog(logString, {}, LogType::Log);
    });
}

void BackendManager::HandleLog(const std::string& logString, const std::string& /*stackTrace*/,
                               LogType /*logType*/) {
    // Dropping the oldest line before adding one keeps the queue at 31 at most. The joined text is
    // then rebuilt by putting each line in front of the earlier ones.
    if (myLogQueue.size() >= kLogLines) myLogQueue.pop_front();
    myLogQueue.push_back(logString);
    myLog.clear();
    for (const std::string& line : myLogQueue) myLog = line + "\n\n" + myLog;
}

// ---- events

std::string BackendManager::PlayerScoreText() {
    return std::to_string(Settings::instance().getLong(Keys::score));
}

std::string BackendManager::PlayerRecordName() {
    const Settings& settings = Settings::instance();
    std::string nickname = settings.getString(Keys::playerName);
    std::erase(nickname, '\n');
    std::string city = settings.getString(Keys::city);
    std::string country = settings.getString(Keys::country);
    std::string flag = settings.getString(Keys::flag);
    // The 3 counts the separators. The length is measured again for each field, so the next one
    // gives up just what is still over: 20, 100, 10 and 6 characters make 139, 11 too many, and
    // the city is cut to 89. A city of 5 would be emptied and the country would lose the other 6.
    const auto length = [&] {
        return codePoints(nickname) + codePoints(city) + codePoints(country) + codePoints(flag) + 3;
    };
    // The location gives way first, the nickname last: a refused record would lose the player's place.
    for (std::string* field : {&city, &country, &flag, &nickname}) {
        const size_t total = length();
        if (total <= kMaxNameCharacters) break;
        const size_t own = codePoints(*field);
        *field = firstCodePoints(*field, own - std::min(own, total - kMaxNameCharacters));
    }
    return nickname + "|" + city + "|" + country + "|" + flag;
}

void BackendManager::SavePlayer(const Action& actionSuccess, const Action& actionFailed) {
    const BackendClient::Attributes attributes = {{"XU", PlayerScoreText()}, {"NAME", PlayerRecordName()}};
    BackendClient::instance().logEvent(
        "SAVE_PLAYER", attributes, [actionSuccess, actionFailed](const BackendClient::EventResponse& answer) {
            if (answer.hasErrors) {
                Log::info("Error Posting Score..." + errorsText(answer.errors));
                if (actionFailed) actionFailed();
            } else if (actionSuccess) {
                actionSuccess();
            }
        });
}

void BackendManager::CheckUpdateVersion(const Action& actionSuccess, const Action& actionFailed) {
    BackendClient::instance().logEvent(
        "UPDATE_VERSION", {}, [actionSuccess, actionFailed](const BackendClient::EventResponse& answer) {
            if (answer.hasErrors) {
                Log::info("Error Posting Score..." + errorsText(answer.errors));
                if (actionFailed) actionFailed();
                return;
            }
            Settings& settings = Settings::instance();
            static constexpr std::array<std::pair<const char*, const char*>, 3> fields = {{
                {Keys::nowVersionAndroid, "Now Version Android: "},
                {Keys::nowVersionIOS, "Now Version IOS: "},
                {Keys::newFeatures, "Now Version features: "},
            }};
            // Each value is stored as it is read; the first one missing ends the step, and what was stored
            // before it stays.
            std::vector<std::string> values;
            std::string problem;
            for (const auto& [key, line] : fields) {
                const nlohmann::json& data = answer.scriptData;
                // contains has to come before data[key]: on a const json, operator[] with an
                // absent key is undefined behaviour.
                if (!data.is_object() || !data.contains(key) || !data[key].is_string()) {
                    problem = data.is_object() ? std::string("no text \"") + key + "\" in the script data"
                                               : std::string("the answer has no script data");
                    break;
                }
                values.push_back(data[key].get<std::string>());
                settings.setString(key, values.back());
            }
            settings.save();
            // `values` has an entry for each field only when no problem was found; after an early
            // break values[i] would run past its end.
            if (problem.empty()) {
                for (size_t i = 0; i < fields.size(); ++i) Log::info(fields[i].second + values[i]);
            } else {
                Log::info("Error format version: " + problem);
            }
            // Runs for incomplete data too; only an answer with errors goes to actionFailed.
            if (actionSuccess) actionSuccess();
        });
}

void BackendManager::SpecialVersion(const Action& actionSuccess, const Action& actionFailed) {
    BackendClient::instance().logEvent(
        "fix_game", {}, [actionSuccess, actionFailed](const BackendClient::EventResponse& answer) {
            if (answer.hasErrors) {
                Log::info("Error Posting Score..." + errorsText(answer.errors));
                if (actionFailed) actionFailed();
                return;
            }
            Log::info("Special Complete");
            if (actionSuccess) actionSuccess();
        });
}

}  // namespace cascade
