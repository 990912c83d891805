// Paging the ranking board by swipes, over lists that grow and shrink under the page.
#include <algorithm>

#include "tests/board/BoardFixture.h"

namespace boardtest {
namespace {

struct Step {
    const char* action;  // "open", "up", "down", "tap", "same" (ends where it began), "list:N"
    const char* page;    // the rows shown, "a-b" or ""
    int first, last;     // the board's first_row and last_row
};

struct PagingCase {
    const char* name;
    int rows;
    std::vector<Step> steps;
};

void PrintTo(const PagingCase& c, std::ostream* os) { *os << c.name; }

class Paging : public ::testing::TestWithParam<PagingCase> {};

int medalCount(BoardApp& app) {
    int n = 0;
    for (const json& o : app.boardObjects()) {
        const std::string image = o.value("image", "");
        if (image == "images/rank_1.png" || image == "images/rank_2.png" || image == "images/rank_3.png") ++n;
    }
    return n;
}

TEST_P(Paging, SwipesFollowTheRules) {
    const PagingCase& c = GetParam();
    Replies r;
    r.list = makeRows(c.rows).dump();
    BoardApp app(r);
    for (const Step& s : c.steps) {
        const std::string action = s.action;
        SCOPED_TRACE("after " + action);
        app.console();
        if (action == "open") app.openBoard();
        else if (action == "up")
            app.swipe(-40);
        else if (action == "down")
            app.swipe(40);
        else if (action == "tap")
            app.tapPanel();
        else if (action == "same")
            app.swipeBackToStart();
        else if (action.rfind("list:", 0) == 0)
            app.revisitWithRows(std::stoi(action.substr(5)));
        std::vector<std::string> lines = app.console();

        EXPECT_EQ(app.page(), s.page);
        json st = app.boardState();
        EXPECT_EQ(st["first_row"], s.first);
        EXPECT_EQ(st["last_row"], s.last);
        EXPECT_EQ(st["isFocus"], false);
        // Medal bars on slots 1 to 3 exactly when the page starts at row 1.
        const int shown = int(app.shownRows().size());
        EXPECT_EQ(medalCount(app), s.first == 1 ? std::min(3, shown) : 0);

        const bool redrew = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
                                return l.rfind("#myApp.ranking_data:", 0) == 0;
                            }) > 0;
        if (action == "tap") {
            EXPECT_FALSE(redrew) << "a tap redraws nothing";
        } else if (action == "up" || action == "down" || action == "same") {
            EXPECT_TRUE(redrew) << "every swipe redraws";
        }
    }
}

const std::vector<PagingCase> kCases = {
    {"TwentyFiveRows",
     25,
     {{"open", "1-10", 1, 10},
      {"up", "11-20", 11, 20},
      {"up", "21-25", 21, 25},
      {"up", "21-25", 21, 25},
      {"down", "11-20", 11, 20},
      {"down", "1-10", 1, 10},
      {"down", "1-10", 1, 10}}},
    {"FiveRows", 5, {{"open", "1-5", 1, 10}, {"up", "1-5", 1, 10}, {"down", "1-5", 1, 10}}},
    {"Empty", 0, {{"open", "", 1, 10}, {"up", "", 1, 10}, {"down", "", 1, 10}}},
    {"GrowsUnderTheLastPage",
     25,
     {{"open", "1-10", 1, 10},
      {"up", "11-20", 11, 20},
      {"up", "21-25", 21, 25},
      {"list:27", "21-25", 21, 25},
      {"up", "26-27", 26, 27},
      {"down", "16-25", 16, 25},
      {"down", "6-15", 6, 15},
      {"down", "1-10", 1, 10}}},
    {"ShrinksUnderTheSecondPage",
     25,
     {{"open", "1-10", 1, 10}, {"up", "11-20", 11, 20}, {"list:15", "11-15", 11, 20}, {"up", "11-15", 11, 20}}},
    // A tap pages nothing and leaves the home button working; the page carries over a visit; a
    // swipe that comes back to where it began pages down.
    {"TapVisitAndReturningSwipe",
     25,
     {{"open", "1-10", 1, 10},
      {"up", "11-20", 11, 20},
      {"tap", "11-20", 11, 20},
      {"list:25", "11-20", 11, 20},
      {"same", "1-10", 1, 10}}},
};

INSTANTIATE_TEST_SUITE_P(Board, Paging, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PagingCase>& i) { return std::string(i.param.name); });

// A previous-page attempt logs where it would go; the first page logs none.
TEST(BoardConsole, PreviousPageAndListLines) {
    Replies r;
    r.list = makeRows(25).dump();
    BoardApp app(r);
    app.console();
    app.openBoard();
    std::vector<std::string> lines = app.console();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "total player: 25"), 2);
    EXPECT_NE(std::find(lines.begin(), lines.end(), " total score : 0"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "saved!"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), " Player rank : 1"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "#myApp.ranking_data: 25"), lines.end());
    app.swipe(40);
    lines = app.console();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](auto& l) { return l.rfind("tmp:", 0) == 0; }), 0);
    app.swipe(-40);
    app.swipe(-40);
    app.console();
    app.swipe(40);
    lines = app.console();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "tmp: 11"), lines.end());
}

// The keyboard pages as the swipes do: Down as a swipe up, Up as a swipe down.
TEST(BoardKeys, DownAndUpPageAsSwipesDo) {
    Replies r;
    r.list = makeRows(25).dump();
    BoardApp app(r);
    app.openBoard();
    const std::pair<const char*, const char*> steps[] = {{"down", "11-20"}, {"down", "21-25"}, {"down", "21-25"},
                                                         {"up", "11-20"},   {"up", "1-10"},    {"up", "1-10"}};
    for (const auto& [key, page] : steps) {
        app.driver().ok({{"op", "key"}, {"key", key}});
        EXPECT_EQ(app.page(), page) << key;
    }
}

}  // namespace
}  // namespace boardtest
