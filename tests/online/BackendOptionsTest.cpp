// The backend's build settings, changed from the config file and the command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/Options.h"

namespace cascade {
namespace {

TEST(BackendOptionsTest, TheConfigFileSetsTheBackendAndTheCommandLineWins) {
    // The process id in the name keeps test processes that run at the same time from sharing a
    // file.
    const auto file =
        std::filesystem::temp_directory_path() / ("cascade-backend-" + std::to_string(getpid()) + ".conf");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // parse opens the file.
    std::ofstream(file) << "backend_url = https://backend.test\n"
                           "location_url = https://geo.test/where\n"
                           "flag_url = https://geo.test/flags/\n"
                           "password_suffix = é\n"
                           "ca_file = /etc/cascade/ca.pem\n";
    // Only the backend address is given in both places; the other four values can come only from
    // the file.
    const Options o = Options::parse({"--config", file.string(), "--backend-url", "http://127.0.0.1:9999"});
    std::filesystem::remove(file);
    ASSERT_EQ(o.error, "");
    EXPECT_EQ(o.backendUrl, "http://127.0.0.1:9999");
    EXPECT_EQ(o.locationUrl, "https://geo.test/where");
    EXPECT_EQ(o.flagUrl, "https://geo.test/flags/");
    // This suffix is one character but two bytes in UTF-8. Together with the refusal of "xy" and
    // of the empty text below, it shows that the length is counted in characters and must be one.
    EXPECT_EQ(o.passwordSuffix, "é");
    EXPECT_EQ(o.caFile, "/etc/cascade/ca.pem");
}

TEST(BackendOptionsTest, BadBackendSettingsAreRefusedAtStartUp) {
    struct Case {
        std::vector<std::string> args;
        bool accepted;
    };
    // Each case holds one option and its value. Addresses need http or https and no space, and the
    // flag address must also end in a slash.
    const Case cases[] = {
        {{"--backend-url", "https://b.test"}, true},
        {{"--backend-url", "ftp://b.test"}, false},
        {{"--backend-url", "http://b.test/with space"}, false},
        {{"--location-url", "file:///etc/passwd"}, false},
        {{"--flag-url", "https://f.test/flags/"}, true},
        {{"--flag-url", "https://f.test/flags"}, false},  // a flag link is the folder plus the file name
        {{"--password-suffix", "x"}, true},
        {{"--password-suffix", "xy"}, false},
        {{"--password-suffix", ""}, false},
        {{"--ca-file", ""}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        // A refused setting is reported through error and not by an exception, so an empty error
        // means accepted. The second parse only supplies the text for a failure message.
        EXPECT_EQ(Options::parse(c.args).error.empty(), c.accepted) << Options::parse(c.args).error;
    }
}

}  // namespace
}  // namespace cascade
