// Addresses of the shared services: redis:// URLs, and passwords kept out of
// anything that is logged.
#include <gtest/gtest.h>

#include "server/ServiceUrl.h"

namespace quindle::server {
namespace {

TEST(ServiceUrl, RedisUrlsAreReadOrRefused) {
    struct Case {
        const char* url;
        bool ok;
        const char* host = "";
        int port = 0, db = 0;
        const char* user = "";
        const char* password = "";
    };
    const Case cases[] = {
        {"redis://127.0.0.1", true, "127.0.0.1", 6379, 0, "", ""},
        {"redis://127.0.0.1:7000/3", true, "127.0.0.1", 7000, 3, "", ""},
        {"redis://:p%40ss@cache.internal:6380", true, "cache.internal", 6380, 0, "", "p@ss"},
        {"redis://quindle:pw@[::1]:6381/1", true, "::1", 6381, 1, "quindle", "pw"},
        {"redis://[::1]", true, "::1", 6379, 0, "", ""},
        {"rediss://127.0.0.1", false},  // TLS is not built in
        {"redis://", false},
        {"redis://127.0.0.1:", false},
        {"redis://127.0.0.1:0", false},
        {"redis://127.0.0.1:65536", false},
        {"redis://127.0.0.1/x", false},
        {"redis://127.0.0.1/1/2", false},
        {"redis://127.0.0.1?db=1", false},
        {"redis://[::1", false},
        {"redis://:%zz@host", false},
        {"postgresql://127.0.0.1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        auto a = parseRedisUrl(c.url);
        ASSERT_EQ(a.has_value(), c.ok);
        if (!a) continue;
        EXPECT_EQ(a->host, c.host);
        EXPECT_EQ(a->port, c.port);
        EXPECT_EQ(a->db, c.db);
        EXPECT_EQ(a->user, c.user);
        EXPECT_EQ(a->password, c.password);
    }
}

TEST(ServiceUrl, PasswordsAreCutOutOfUrlsAndConnectionStrings) {
    const std::pair<const char*, const char*> cases[] = {
        {"postgresql://quindle:s3cret@db:5432/quindle", "postgresql://quindle:***@db:5432/quindle"},
        {"postgresql://quindle@db/quindle?password=s3cret&sslmode=require",
         "postgresql://quindle@db/quindle?password=***&sslmode=require"},
        {"redis://:s3cret@cache:6379/2", "redis://:***@cache:6379/2"},
        {"host=db password = 's3 cret' dbname=quindle", "host=db password = *** dbname=quindle"},
        {"host=db password=s3cret", "host=db password=***"},
        {"postgresql://db/quindle", "postgresql://db/quindle"},
        {"postgresql://user@db/quindle", "postgresql://user@db/quindle"},
    };
    for (const auto& [url, shown] : cases) EXPECT_EQ(withoutPassword(url), shown);
    EXPECT_TRUE(isPostgresUrl("postgres://db"));
    EXPECT_TRUE(isPostgresUrl("postgresql://db"));
    EXPECT_FALSE(isPostgresUrl("/var/lib/quindle/ranking.sqlite"));
}

}  // namespace
}  // namespace quindle::server
