#include "ServerFixture.h"

namespace {

const std::string pngSignature("\x89PNG\r\n\x1a\n", 8);

class LocationTest : public ServerFixture {
protected:
    void SetUp() override {
        start({"--trusted-proxy", "127.0.0.1", "--public-url", "https://cascade.example/"});
    }

    HttpClient::Reply locate(const std::string& forwardedFor) {
        return client().request("GET", "/location", {}, {{"X-Forwarded-For", forwardedFor}});
    }
};

}  // namespace

TEST_F(LocationTest, PublicAddressesArePlacedWithAFlagLinkIntoTheServer) {
    struct Case {
        const char* forwardedFor;
        const char* code;
        const char* name;
    };
    const Case cases[] = {
        {"14.160.0.1", "VN", "Vietnam"},
        {"8.8.8.8", "US", "United States"},
        {"203.0.113.7, 81.2.69.160", "GB", "United Kingdom"},  // the rightmost hop is the client
        {"2001:4860:4860::8888", "US", "United States"},
    };
    for (const auto& c : cases) {
        const auto reply = locate(c.forwardedFor);
        ASSERT_EQ(reply.status, 200u) << c.forwardedFor << ": " << reply.body;
        const auto json = reply.json();
        EXPECT_EQ(json["country_code"], c.code);
        EXPECT_EQ(json["country_name"], c.name);
        std::string lower = c.code;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_EQ(json["flag"], "https://cascade.example/flags/" + lower + ".png");
        EXPECT_EQ(json["city"], "");  // the country database knows no cities; the field is still there

        // The link's file is served by the server itself.
        const auto flag = client().get("/flags/" + lower + ".png");
        ASSERT_EQ(flag.status, 200u);
        EXPECT_EQ(flag.header("content-type"), "image/png");
        EXPECT_EQ(flag.body.substr(0, 8), pngSignature);
    }
}

TEST_F(LocationTest, AddressesThatCannotBePlacedGetAClearError) {
    struct Case {
        const char* forwardedFor;
        unsigned status;
        const char* details;
    };
    const Case cases[] = {
        {"", 422, "ADDRESS_NOT_PUBLIC"},  // the loopback peer itself
        {"10.1.2.3", 422, "ADDRESS_NOT_PUBLIC"},
        {"192.168.0.20", 422, "ADDRESS_NOT_PUBLIC"},
        {"172.20.0.1", 422, "ADDRESS_NOT_PUBLIC"},
        {"169.254.3.3", 422, "ADDRESS_NOT_PUBLIC"},
        {"fd12::1", 422, "ADDRESS_NOT_PUBLIC"},
        {"not an address", 422, "ADDRESS_NOT_PUBLIC"},  // unreadable: the peer counts
    };
    for (const auto& c : cases) {
        const auto reply = locate(c.forwardedFor);
        EXPECT_EQ(reply.status, c.status) << c.forwardedFor;
        EXPECT_EQ(reply.details(), c.details) << c.forwardedFor << ": " << reply.body;
    }
}

TEST_F(LocationTest, ForwardedForIsIgnoredFromUntrustedPeers) {
    start({"--trusted-proxy", "10.9.9.9"});
    const auto reply = locate("8.8.8.8");
    EXPECT_EQ(reply.status, 422u);
    EXPECT_EQ(reply.details(), "ADDRESS_NOT_PUBLIC");
}

TEST_F(LocationTest, SavePlayerRecordsTheCountryOfTheCaller) {
    const auto player = registerPlayer("traveller");
    const std::string body =
        R"({"eventKey":"SAVE_PLAYER","attributes":{"XU":"5","NAME":"T|Hanoi|Vietnam|vn.png"}})";
    ASSERT_EQ(client()
                  .request("POST", "/event", body,
                           {{"Authorization", "Bearer " + player.token}, {"X-Forwarded-For", "14.160.0.1"}})
                  .status,
              200u);
    const auto entry = client().get("/leaderboards/LEADERBOARD/top?count=1", player.token).json()["data"][0];
    EXPECT_EQ(entry["country"], "Vietnam");
    EXPECT_EQ(entry["city"], "");
}

TEST_F(LocationTest, FlagNamesOutsideTheSetAndPathTricksAre404) {
    const char* targets[] = {
        "/flags/VN.png",
        "/flags/vn.PNG",
        "/flags/vn.gif",
        "/flags/xx.png",
        "/flags/vnm.png",
        "/flags/v.png",
        "/flags/.png",
        "/flags/",
        "/flags",
        "/flags/_wales.png",
        "/flags/../flags/vn.png",
        "/flags/..%2fvn.png",
        "/flags/%76%6e.png",
        "/flags//vn.png",
        "/flags/vn.png/",
        "/flags/vn.png/..",
        "/flags/./vn.png",
        "/flags/vn.png%00",
        "/flags/..%2f..%2f..%2fetc%2fpasswd",
        "/flags/../../../../etc/passwd",
        "/flags/%2e%2e/%2e%2e/etc/passwd",
        "/flags/vn.png;.txt",
    };
    for (const char* target : targets) {
        const auto reply =
            HttpClient::raw(port(), std::string("GET ") + target + " HTTP/1.1\r\nHost: x\r\n\r\n");
        EXPECT_EQ(reply.status, 404u) << target;
        EXPECT_EQ(reply.details(), "NOT_FOUND") << target;
    }
    EXPECT_EQ(client().get("/flags/vn.png?size=large").status, 200u);  // a query string is ignored
}
