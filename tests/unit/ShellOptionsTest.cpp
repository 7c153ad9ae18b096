// The start-up options of the shell: links and the app's version from a config file or the command line.
#include <gtest/gtest.h>

#include <fstream>

#include "app/Options.h"
#include "platform/Application.h"

namespace cascade::test {
namespace {

// Gives each test a config file path of its own in the temporary folder. The process id and the
// test's name are part of it, so tests running in parallel processes do not overwrite each other's
// file.
class ShellOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        file_ = std::filesystem::temp_directory_path() /
                ("cascade-config-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".conf");
    }
    void TearDown() override { std::filesystem::remove(file_); }
    // Writes the content, then parses a command line that names the file first and the extra
    // arguments after it. The file stays until TearDown, so a test may parse it again.
    Options withConfig(const std::string& content, std::vector<std::string> extra = {}) {
        // Binary mode keeps carriage returns and NUL bytes exactly as given. The stream is a
        // temporary, so it is flushed and closed at the end of this statement, before the parser
        // opens the file.
        std::ofstream(file_, std::ios::binary) << content;
        std::vector<std::string> args{"--config", file_.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return Options::parse(args);
    }
    std::filesystem::path file_;
};

TEST_F(ShellOptionsTest, ConfigFileSetsTheLinksAndTheCommandLineWinsWhateverTheOrder) {
    // The content mixes a comment, an empty line, padding, a CRLF ending and entries without
    // spaces around the sign. The feedback link has equals signs of its own, so only the first one
    // on a line may separate name and value.
    const Options o = withConfig(
        "# deployment\n\n  privacy_url = https://a.test/p  \r\nstore_url=http://a.test/s\nfeedback_url = "
        "https://a.test/f?x=1&y=2\n"
        "app_version = 3.1.4\n",
        {"--app-version", "9.9"});
    ASSERT_EQ(o.error, "");
    EXPECT_EQ(o.privacyUrl, "https://a.test/p");
    EXPECT_EQ(o.storeUrl, "http://a.test/s");
    EXPECT_EQ(o.feedbackUrl, "https://a.test/f?x=1&y=2");
    EXPECT_EQ(o.appVersion, "9.9");
    // Here the option stands before the config file, which also sets the store link, and still
    // wins; the privacy link comes from the file.
    const Options before = Options::parse({"--store-url", "https://cli.test/s", "--config", file_.string()});
    EXPECT_EQ(before.storeUrl, "https://cli.test/s");
    EXPECT_EQ(before.privacyUrl, "https://a.test/p");
}

TEST_F(ShellOptionsTest, BadConfigFilesAreRefusedWithTheLineAndNoCrash) {
    const char* const bad[] = {
        "privacy_url https://a.test\n",
        "colour = blue\n",
        "privacy_url = file:///etc/passwd\n",
        "store_url = javascript:alert(1)\n",
        "feedback_url = https://a.test/with space\n",
        "feedback_url = -https://a.test\n",
        "app_version =\n",
        "privacy_url = https://\n",
    };
    for (const char* content : bad) {
        const Options o = withConfig(std::string("# ok line\n") + content);
        EXPECT_NE(o.error.find(":2: "), std::string::npos) << content << " -> " << o.error;
    }
    EXPECT_FALSE(Options::parse({"--config", "/no/such/file.conf"}).error.empty());
    // This is 71680 number signs, a single line that starts like a comment, and it is still
    // refused at that length.
    EXPECT_FALSE(withConfig(std::string(size_t{70} * 1024, '#')).error.empty());
    // The explicit length of 30 takes the 29 characters of the entry and the NUL after them.
    // Without it the string would end before the NUL and the entry would be a valid one.
    EXPECT_FALSE(withConfig(std::string("privacy_url = https://a.test/\0x\n", 30)).error.empty());
}

TEST_F(ShellOptionsTest, CommandLineLinksMustBeWebLinks) {
    EXPECT_EQ(Options::parse({"--privacy-url", "https://ok.test/"}).error, "");
    EXPECT_FALSE(Options::parse({"--privacy-url", "ftp://x.test/"}).error.empty());
    EXPECT_FALSE(Options::parse({"--feedback-url"}).error.empty());
    EXPECT_FALSE(Options::parse({"--app-version", ""}).error.empty());
}

// The driver alone implies headless, a window is accepted only together with the driver, and
// asking for both window and headless is an error.
TEST(ShellOptions, TheDriverKeepsAWindowOnlyWhenAskedAndNeverWithHeadless) {
    const Options windowed = Options::parse({"--window", "--driver"});
    ASSERT_EQ(windowed.error, "");
    EXPECT_TRUE(windowed.driver);
    EXPECT_FALSE(windowed.headless);
    EXPECT_TRUE(Options::parse({"--driver"}).headless);
    EXPECT_FALSE(Options::parse({"--window"}).error.empty());
    EXPECT_FALSE(Options::parse({"--driver", "--window", "--headless"}).error.empty());
}

TEST(Application, OnlyWebLinksWithoutSpacesOrControlsOpen) {
    // Clears links recorded earlier, so the count of 3 below stands for the three accepted here
    // and shows that refused ones are not recorded.
    Application::resetRecords();
    for (const char* good :
         {"https://cascade-game.example/privacy", "HTTP://x.test/a?b=c;d", "https://x.test/$(id)"})
        EXPECT_TRUE(Application::OpenURL(good)) << good;
    for (const char* bad :
         {"", "https://", "file:///etc/passwd", "mailto:a@b.c", "x-scheme:run", " https://x.test",
          "https://x.test/a b", "https://x.test/\n", "--help", "https://x.test/\x7f"})
        EXPECT_FALSE(Application::OpenURL(bad)) << bad;
    EXPECT_EQ(Application::openedLinks().size(), 3u);  // headless: recorded, never started
    Application::resetRecords();
}

}  // namespace
}  // namespace cascade::test
