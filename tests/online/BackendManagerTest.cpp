// The parts of the backend manager that need no server: the password, the rolling log, the record text.
#include <gtest/gtest.h>

#include <thread>

#include "OnlineFixture.h"
#include "common/SettingsKeys.h"
#include "online/BackendManager.h"
#include "platform/Button.h"
#include "platform/InputField.h"
#include "platform/MainThread.h"
#include "platform/SceneObject.h"
#include "platform/Settings.h"
#include "platform/Text.h"

namespace cascade::test {
namespace {

// Reference implementations written apart from the game's: Base64 through a bit buffer, RC4 as published.
std::string referenceBase64(const std::string& bytes) {
    // The alphabet is indexed by 6-bit values, 0 to 63. The buffer is never cleared: old high bits
    // shift out or are masked off by 0x3F, so only the count in bits matters.
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (unsigned char c : bytes) {
        buffer = (buffer << 8) | c;
        bits += 8;
        // Between bytes 0, 2 or 4 bits are left over, so a byte completes one or two characters.
        // For "Man", M (77) gives 77 >> 2 = 19, which is T, and leaves 2 bits for the next byte.
        while (bits >= 6) {
            bits -= 6;
            out += alphabet[(buffer >> bits) & 0x3F];
        }
    }
    // Leftover bits move to the top of a last 6-bit group with zeros below. In "Ma" the low 4 bits
    // of a (97) are 1, shifted left by 2 this is 4, which is E, and one = fills up to "TWE=".
    if (bits > 0) out += alphabet[(buffer << (6 - bits)) & 0x3F];
    while (out.size() % 4 != 0) out += '=';
    return out;
}

std::string referenceRc4(const std::string& key, const std::string& text) {
    unsigned char s[256];
    for (int i = 0; i < 256; ++i) s[i] = static_cast<unsigned char>(i);
    // The key repeats through the modulo, so it must not be empty. The cast to unsigned char keeps
    // key bytes above 127, as in UTF-8 names, from making j negative.
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + static_cast<unsigned char>(key[static_cast<size_t>(i) % key.size()])) % 256;
        std::swap(s[i], s[j]);
    }
    std::string out;
    // Both counters start again at zero for the output phase, while the permuted table carries
    // over. The output is an XOR, so it is as long as the text and may hold any byte, including
    // zero.
    int i = 0, j = 0;
    for (unsigned char c : text) {
        i = (i + 1) % 256;
        j = (j + s[i]) % 256;
        std::swap(s[i], s[j]);
        out += static_cast<char>(c ^ s[(s[i] + s[j]) % 256]);
    }
    return out;
}

std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

TEST(PasswordTest, TheDerivationMatchesAnIndependentRc4AndBase64BitForBit) {
    // The references themselves against published vectors.
    ASSERT_EQ(hex(referenceRc4("Key", "Plaintext")), "BBF316E8D940AF0AD3");
    ASSERT_EQ(referenceBase64("Man"), "TWFu");
    ASSERT_EQ(referenceBase64("Ma"), "TWE=");
    // The manager takes the text first and the key second, the reverse of referenceRc4. With false
    // it returns the raw cipher bytes, hence the hex form for comparing.
    EXPECT_EQ(hex(BackendManager::RC4Encrypt("Plaintext", "Key", false)), "BBF316E8D940AF0AD3");

    struct Case {
        std::string userName;
        size_t passwordLength;
    };
    // The length follows from two Base64 passes, as RC4 keeps the length: 16 bytes become 24
    // characters, then 32. The last name is 10 bytes in UTF-8, which gives 16 and then 24, so
    // bytes count here and not characters.
    const Case cases[] = {{"a", 8},
                          {"ab", 8},
                          {"abc", 8},
                          {"0123456789abcdef", 32},
                          {"0123456789abcdef0123456789abcdef", 60},
                          {"Tú-名前", 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.userName);
        // The user name serves twice: its Base64 text is what gets encrypted, and the name itself
        // with the suffix is the key.
        const std::string expected = referenceBase64(
            referenceRc4(c.userName + BackendManager::passwordSuffix, referenceBase64(c.userName)));
        EXPECT_EQ(BackendManager::Password(c.userName), expected);
        EXPECT_EQ(BackendManager::Password(c.userName).size(), c.passwordLength);
        // The password is derived again from the name whenever it is needed, so nothing random or
        // dependent on earlier calls may enter it.
        EXPECT_EQ(BackendManager::Password(c.userName), BackendManager::Password(c.userName));
    }
}

class RollingLogTest : public OnlineFixture {};

TEST_F(RollingLogTest, KeepsTheLast31LinesNewestFirstAndTakesLinesFromAnyThread) {
    SceneObject holder("Backend");
    auto& manager = holder.AddComponent<BackendManager>();
    manager.HandleLog("A");
    manager.HandleLog("B");
    EXPECT_TRUE(manager.myLogQueue.empty());  // the append waits for the main thread
    // drain runs the posted appends on the calling thread. The queue then holds the oldest line
    // first, while myLog shows the newest first with a blank line after each.
    MainThread::drain();
    EXPECT_EQ(manager.myLog, "B\n\nA\n\n");

    std::thread other([&] {
        for (int i = 0; i < 30; ++i) manager.HandleLog("line " + std::to_string(i));
    });
    // The join comes before the drain so that all thirty lines are posted by then. With A and B
    // that makes 32 lines, one over the limit, so A drops out and B becomes the oldest.
    other.join();
    MainThread::drain();
    ASSERT_EQ(manager.myLogQueue.size(), 31u);
    EXPECT_EQ(manager.myLogQueue.front(), "B");
    EXPECT_EQ(manager.myLogQueue.back(), "line 29");
    // rfind with position 0 matches only at the start, so this tests that the newest line leads
    // the text.
    EXPECT_EQ(manager.myLog.rfind("line 29\n\n", 0), 0u);
}

class PlayerRecordTest : public OnlineFixture {};

TEST_F(PlayerRecordTest, TheRecordCarriesTheScoreAndFourFieldsAndAlwaysFitsTheServer) {
    struct Case {
        int64_t score;
        std::string nickname, city, country, flag;
        std::string xu, name;
    };
    const std::string longCity(120, 'c');
    const std::string longCountry(100, 'k');
    // The name joins nickname, city, country and flag with three bars; line breaks are dropped,
    // but a bar typed in the nickname stays. For the long city, 128 less 3 for Ann, 3 bars, 7 for
    // Vietnam and 6 for vn.png leaves 109 characters. With a country of 130 the city is emptied
    // first, and the country is then cut to 128 - 3 - 3 - 6 = 116.
    const Case cases[] = {
        {0, "", "", "", "", "0", "|||"},
        {1234567, "Ann", "Hanoi", "Vietnam", "vn.png", "1234567", "Ann|Hanoi|Vietnam|vn.png"},
        {-5, "An\nn", "", "Earth", "vn.png", "-5", "Ann||Earth|vn.png"},
        {7, "a|b", "Ruins ", "Earth", "vn.png", "7", "a|b|Ruins |Earth|vn.png"},
        // 128 characters at most: the city gives way first, then the country, never the nickname.
        {1, "Ann", longCity, "Vietnam", "vn.png", "1", "Ann|" + std::string(109, 'c') + "|Vietnam|vn.png"},
        {1, "Ann", longCity, longCountry, "vn.png", "1",
         "Ann|" + std::string(16, 'c') + "|" + longCountry + "|vn.png"},
        {1, "Ann", longCity, std::string(130, 'k'), "vn.png", "1",
         "Ann||" + std::string(116, 'k') + "|vn.png"},
        {1, "Ann", "Đà Nẵng" + std::string(110, 'x'), "Việt Nam", "vn.png", "1",
         "Ann|Đà Nẵng" + std::string(101, 'x') + "|Việt Nam|vn.png"},  // counted in characters, not bytes
    };
    Settings& settings = Settings::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both functions take no arguments and read the settings, so each case writes all five
        // keys and no value is left from the case before.
        settings.setLong(Keys::score, c.score);
        settings.setString(Keys::playerName, c.nickname);
        settings.setString(Keys::city, c.city);
        settings.setString(Keys::country, c.country);
        settings.setString(Keys::flag, c.flag);
        EXPECT_EQ(BackendManager::PlayerScoreText(), c.xu);
        EXPECT_EQ(BackendManager::PlayerRecordName(), c.name);
    }
}

class InputNameTest : public OnlineFixture {};

TEST_F(InputNameTest, AnEmptyNicknameShowsTheNoteAnythingElseIsStoredAsTypedAndClosesThePanel) {
    Settings::instance().setBool(Keys::play_again, true);  // past the first run and its policy panel
    Settings::instance().setBool(Keys::policyClosed, true);
    openMenu();
    SceneObject* panel = SceneObject::Find("Input_Name");
    ASSERT_NE(panel, nullptr) << "no nickname stored: the panel shows";
    SceneObject* note = panel->FindChild("Note");
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->activeSelf());
    // The button is looked up on each call, and Invoke runs its handler directly, so the results
    // can be checked right after save().
    const auto save = [] { SceneObject::Find("ButtonSaveName")->GetComponent<Button>()->Invoke(); };

    save();
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_TRUE(note->activeSelf());
    EXPECT_EQ(note->GetComponent<Text>()->text, "Please let us know your nickname!");
    EXPECT_FALSE(Settings::instance().hasKey(Keys::playerName));

    // A single space is a valid nickname: the text is not trimmed, and only an empty field is
    // refused.
    panel->FindChild("InputFieldName")->GetComponent<InputField>()->setText(" ");
    save();
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(Settings::instance().getString(Keys::playerName), " ");

    openMenu();  // a nickname is stored: the panel hides itself
    EXPECT_EQ(SceneObject::Find("Input_Name"), nullptr);
}

}  // namespace
}  // namespace cascade::test
