// The list the app ships: big enough, only what can be fingerspelled, every line good, nothing
// of the block list, and enough words of every longest length and kind for a round.
#include "model/WordList.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

using quindle::WordDeck;
using quindle::WordKind;
using quindle::WordList;

namespace {

const std::string kShipped = std::string(QUINDLE_ASSETS_DIR) + "/words/words.txt";

// The entries of one of the generator's own lists: separated by spaces or lines, '#' a comment.
std::set<std::string> sourceList(const std::string& name) {
    std::ifstream in(std::string(QUINDLE_WORD_SOURCES) + "/" + name);
    std::set<std::string> out;
    std::string line, entry;
    while (std::getline(in, line)) {
        std::istringstream fields(line.substr(0, line.find('#')));
        while (fields >> entry) out.insert(entry);
    }
    return out;
}

}  // namespace

TEST(ShippedWords, AreManyGoodAndSafe) {
    std::string error;
    const auto list = WordList::load(kShipped, &error);
    ASSERT_TRUE(list) << error;
    EXPECT_EQ(list->skipped(), 0u) << "every line of " << kShipped << " is good and no word comes twice";
    EXPECT_GE(list->words().size(), 2000u);

    const std::set<std::string> blocked = sourceList("blocklist.txt");
    ASSERT_GT(blocked.size(), 100u) << "the block list is read";
    std::set<std::string> seen;
    for (const auto& w : list->words()) {
        EXPECT_TRUE(seen.insert(w.text).second) << w.text;
        EXPECT_EQ(blocked.count(w.text), 0u) << w.text << " is blocked";
        EXPECT_TRUE(w.text.size() >= 3 && w.text.size() <= 10) << w.text;
        EXPECT_EQ(w.text.find_first_not_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << w.text;
    }
}

TEST(ShippedWords, HoldEnoughOfEveryLengthAndKindForARound) {
    const auto list = WordList::load(kShipped, nullptr);
    ASSERT_TRUE(list);
    std::map<std::pair<WordKind, size_t>, int> count;
    for (const auto& w : list->words()) ++count[{w.kind, w.text.size()}];
    for (size_t length = 3; length <= 10; ++length)
        EXPECT_GE((count[{WordKind::Words, length}]), 50) << "words of " << length << " letters";
    // Long names are few; a deck of names takes every name up to its longest length.
    for (int longest = 3; longest <= 10; ++longest) {
        EXPECT_GE(WordDeck(*list, longest, WordKind::Names, 1).words().size(), 30u) << "names up to " << longest;
        EXPECT_GE(WordDeck(*list, longest, WordKind::Both, 1).words().size(), 250u) << "all up to " << longest;
    }
}
