// The file helpers on a folder pair of the test's own: seeding, reading, the level list's write,
// the existence test, emptying groups, and the recovery of data files that are broken.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/display/Shapes.h"
#include "model/Model.h"
#include "model/Utility.h"
#include "scenes/PhotoPreview.h"
#include "tests/app/AppFixture.h"
#include "tests/support/DriverProcess.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace quindle;

class Utility : public ::testing::Test {
protected:
    void SetUp() override {
        res = qtest::makeTempDir("quindle-res");
        doc = qtest::makeTempDir("quindle-doc");
        setFolders(res, doc);
    }
    void TearDown() override {
        setFolders("", "");
        fs::remove_all(res);
        fs::remove_all(doc);
    }
    std::string r(const std::string& n) { return res + "/" + n; }
    std::string d(const std::string& n) { return doc + "/" + n; }
    std::string res, doc;
};

TEST_F(Utility, SetupFileCopiesTheSeedByteForByteAndNeverOverwrites) {
    std::string seed("SQLite format 3\0\x01\xff\r\n", 20);
    qtest::writeFile(r("voc.sqlite"), seed);
    EXPECT_TRUE(setup_FILE("voc.sqlite"));
    EXPECT_EQ(qtest::readFile(d("voc.sqlite")), seed);

    // A later version of the app brings another seed: the user's copy stays.
    qtest::writeFile(r("voc.sqlite"), "new seed");
    qtest::writeFile(d("voc.sqlite"), "the user's");
    EXPECT_TRUE(setup_FILE("voc.sqlite"));
    EXPECT_EQ(qtest::readFile(d("voc.sqlite")), "the user's");

    EXPECT_FALSE(setup_FILE("absent.json"));  // no seed: nothing made
    EXPECT_FALSE(fs::exists(d("absent.json")));
    for (const char* bad : {"../escape.json", "a/b.json", "..", ""}) EXPECT_FALSE(setup_FILE(bad)) << bad;
    EXPECT_EQ(fs::directory_iterator(doc) == fs::directory_iterator(), false);
    for (auto& e : fs::directory_iterator(doc)) EXPECT_EQ(e.path().filename(), "voc.sqlite");
}

TEST_F(Utility, JsonFileAndCheckFileExistLookOnlyWhereAsked) {
    qtest::writeFile(r("photo.jpg"), "res");
    EXPECT_FALSE(check_file_exist("photo.jpg"));  // in the resources only
    EXPECT_FALSE(jsonFile("photo.jpg", Folder::Documents));
    EXPECT_EQ(jsonFile("photo.jpg", Folder::Resources).value_or(""), "res");
    qtest::writeFile(d("photo.jpg"), "");
    EXPECT_TRUE(check_file_exist("photo.jpg"));
    EXPECT_EQ(jsonFile("photo.jpg", Folder::Documents).value_or("x"), "");
    fs::create_directory(d("folder.jpg"));
    EXPECT_FALSE(check_file_exist("folder.jpg"));
    EXPECT_FALSE(check_file_exist("../" + fs::path(doc).filename().string() + "/photo.jpg"));
}

TEST_F(Utility, SaveLevelDataWritesTheWholeListOrLeavesTheOldFile) {
    const json stored = json::parse(R"([{"highscore":300,"complete":true,"star":0,"score_total":300,"extra":"kept"},
                                        {"highscore":0}])");
    appModel().levels = readLevels(stored);
    save_level_data("levels.json", Folder::Documents);
    EXPECT_EQ(json::parse(qtest::readFile(d("levels.json"))), stored);
    EXPECT_FALSE(fs::exists(d("levels.json.tmp")));

    // The temporary file can't be made: the earlier list stays whole.
    const std::string before = qtest::readFile(d("levels.json"));
    fs::create_directory(d("levels.json.tmp"));
    appModel().levels = readLevels(json::array({json{{"highscore", 1}}}));
    save_level_data("levels.json", Folder::Documents);
    EXPECT_EQ(qtest::readFile(d("levels.json")), before);
    appModel().levels.clear();
}

TEST_F(Utility, CleanGroupEmptiesEverythingBelowAndKeepsTheGroup) {
    CleanGroup(nullptr);
    eng::Group root;
    auto* g = root.add<eng::Group>();
    CleanGroup(g);
    auto* inner = g->add<eng::Group>();
    auto life = inner->add<eng::Rect>(1, 1)->lifeToken();
    g->add<eng::Rect>(1, 1);
    CleanGroup(g);
    EXPECT_EQ(g->numChildren(), 0u);
    EXPECT_TRUE(life.expired());
    EXPECT_EQ(root.numChildren(), 1u);
}

// What a broken data file becomes: kept aside, replaced from its seed, the seed's value used.
TEST_F(Utility, ABrokenDataFileIsKeptAsideAndReplacedFromItsSeed) {
    struct Case {
        const char* file;
        Shape shape;
        const char* content;
        bool broken;
    } cases[] = {
        {"playerinfo.json", Shape::Object, R"({"name":"Kim"})", false},
        {"playerinfo.json", Shape::Object, "{\"name\":", true},
        {"playerinfo.json", Shape::Object, "[1]", true},
        {"levels.json", Shape::LevelList, R"([{"highscore":5,"complete":true}])", false},
        {"levels.json", Shape::LevelList, "[]", true},
        {"levels.json", Shape::LevelList, "[3]", true},
        {"levels.json", Shape::LevelList, R"([{"highscore":"5"}])", true},
        {"levels.json", Shape::LevelList, R"([{"highscore":0,"complete":"yes"}])", true},
        {"levels.json", Shape::LevelList, "\xff\xfe", true},
        {"ranking_data.json", Shape::RankingList, "[]", false},
        {"ranking_data.json", Shape::RankingList, R"({"rows":[]})", true},
        {"ranking_data.json", Shape::RankingList, R"([{"playername":"A"},"B"])", true},
    };
    const json seeds = {{"playerinfo.json", {{"name", "Player"}}},
                        {"levels.json", json::array({{{"highscore", 0}, {"complete", false}}})},
                        {"ranking_data.json", json::array()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " holding " + c.content);
        qtest::writeFile(r(c.file), seeds[c.file].dump());
        qtest::writeFile(d(c.file), c.content);
        json v = loadDataFile(c.file, c.shape);
        if (c.broken) {
            EXPECT_EQ(v, seeds[c.file]);
            EXPECT_EQ(qtest::readFile(d(std::string(c.file) + ".corrupt")), c.content);
            EXPECT_EQ(json::parse(qtest::readFile(d(c.file))), seeds[c.file]);
        } else {
            EXPECT_EQ(v, json::parse(c.content));
            EXPECT_FALSE(fs::exists(d(std::string(c.file) + ".corrupt")));
        }
        fs::remove(d(std::string(c.file) + ".corrupt"));
    }
}

TEST_F(Utility, RecoveryKeepsEveryEarlierCopyAndStopsAtABrokenSeed) {
    qtest::writeFile(r("levels.json"), "not json either");
    qtest::writeFile(d("levels.json"), "first");
    qtest::writeFile(d("levels.json.corrupt"), "older");
    EXPECT_EQ(loadDataFile("levels.json", Shape::LevelList), json::array());
    EXPECT_EQ(qtest::readFile(d("levels.json.corrupt")), "older");
    EXPECT_EQ(qtest::readFile(d("levels.json.corrupt.2")), "first");
    // The broken seed's copy stays in place rather than piling up copies launch after launch.
    EXPECT_EQ(qtest::readFile(d("levels.json")), "not json either");
    EXPECT_EQ(loadDataFile("levels.json", Shape::LevelList), json::array());
    EXPECT_FALSE(fs::exists(d("levels.json.corrupt.3")));

    // No seed and no file: an empty value of the shape.
    EXPECT_EQ(loadDataFile("playerinfo.json", Shape::Object), json::object());
}

}  // namespace

namespace {

TEST(PhotoPreview, AFrameBecomesASmallBottomUpBmp) {
    // 4 x 2 pixels: red, green, blue, white / black ...
    std::vector<uint8_t> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 9, 9, 9, 7, 7, 7, 1, 2, 3};
    std::string bmp = quindle::previewBmp(rgb, 4, 2, 8);
    ASSERT_EQ(bmp.size(), 54u + 2 * 12);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    // The top row comes last; each pixel in BGR order.
    EXPECT_EQ(bmp.substr(54 + 12, 6), std::string("\x00\x00\xff\x00\xff\x00", 6));
    EXPECT_EQ(bmp.substr(54 + 9, 3), std::string("\x03\x02\x01", 3));
    // Shrunk by a whole factor to fit, rows padded to four bytes.
    std::string small = quindle::previewBmp(rgb, 4, 2, 2);
    EXPECT_EQ(small.size(), 54u + 8);
    EXPECT_EQ(small.substr(54, 3), std::string("\x00\x00\xff", 3));  // the top-left pixel stands for its block
    // A frame whose size does not match its pixels gives nothing.
    EXPECT_EQ(quindle::previewBmp(rgb, 5, 2, 8), "");
    EXPECT_EQ(quindle::previewBmp(rgb, 0, 2, 8), "");
}

}  // namespace
