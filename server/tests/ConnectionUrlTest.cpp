#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "PostgresConnection.h"
#include "RedisConnection.h"

// What the log and the error messages show of the store's URLs: everything but the password.
TEST(ConnectionUrlTest, PasswordsAreHiddenInMessages) {
    const struct {
        std::string url;
        std::string shown;
    } postgres[] = {
        {"postgresql://cascade:s3cret@db.internal:5432/cascade",
         "postgresql://cascade:***@db.internal:5432/cascade"},
        {"postgresql://cascade@db.internal/cascade", "postgresql://cascade@db.internal/cascade"},
        {"postgresql://db.internal/cascade?user=c&password=s3cret&sslmode=require",
         "postgresql://db.internal/cascade?user=c&password=***&sslmode=require"},
        {"postgresql://c:p%40ss@[::1]:5432/x", "postgresql://c:***@[::1]:5432/x"},
    };
    for (const auto& c : postgres) EXPECT_EQ(PostgresConnection::redacted(c.url), c.shown);
    const struct {
        std::string url;
        std::string shown;
    } redis[] = {
        {"redis://:s3cret@ranks.internal:6379/0", "redis://:***@ranks.internal:6379/0"},
        {"redis://ranker:s3cret@ranks.internal", "redis://ranker:***@ranks.internal"},
        {"redis://s3cret@ranks.internal", "redis://***@ranks.internal"},
        {"redis://ranks.internal:6379", "redis://ranks.internal:6379"},
    };
    for (const auto& c : redis) EXPECT_EQ(RedisConnection::redacted(c.url), c.shown);
}

TEST(ConnectionUrlTest, MalformedRedisUrlsAreRefused) {
    for (const char* url : {"ranks.internal:6379", "http://ranks.internal", "redis://", "redis://:pw@",
                            "redis://host:port", "redis://host:6379/db", "redis://[::1]:x"}) {
        EXPECT_THROW(RedisConnection{url}, std::invalid_argument) << url;
    }
    for (const char* url :
         {"redis://host", "redis://host:6380/2", "redis://:pw@[::1]:6379", "redis://u:p@h/"}) {
        EXPECT_NO_THROW(RedisConnection{url}) << url;
    }
}
