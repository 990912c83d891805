// The word list's loader on good and broken files, and the deck: which words it deals for a
// longest length and a kind, no repeat within a round, and a round restored from used words.
#include "model/WordList.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using quindle::WordDeck;
using quindle::WordKind;
using quindle::WordList;

namespace {

// Named for this process: ctest runs each test in a process of its own, several at once.
class TempFile {
public:
    explicit TempFile(const std::string& text)
        : path_(fs::temp_directory_path() /
                ("quindle-words-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++) + ".txt")) {
        std::ofstream(path_, std::ios::binary) << text;
    }
    ~TempFile() { fs::remove(path_); }
    std::string path() const { return path_.string(); }

private:
    static inline int counter_ = 0;
    fs::path path_;
};

const char* const kSmallList =
    "# word length kind\n"
    "cat 3 word\n"
    "dog 3 word\n"
    "ann 3 name\n"
    "fish 4 word\n"
    "emma 4 name\n"
    "apple 5 word\n"
    "noah 4 name\n"
    "garden 6 word\n"
    "oliver 6 name\n"
    "elephant 8 word\n"
    "strawberry 10 word\n"
    "maximilian 10 name\n";

WordList smallList() {
    TempFile file(kSmallList);
    std::string error;
    auto list = WordList::load(file.path(), &error);
    EXPECT_TRUE(list) << error;
    return list.value_or(WordList{});
}

std::vector<std::string> deal(WordDeck& deck, size_t n) {
    std::vector<std::string> out;
    for (size_t i = 0; i < n; ++i) out.push_back(deck.next());
    return out;
}

std::set<std::string> asSet(const std::vector<std::string>& v) { return {v.begin(), v.end()}; }

}  // namespace

TEST(WordList, LoadsEveryGoodLineAndSkipsTheBadOnes) {
    TempFile file(
        "# comment\n"
        "\n"
        "cat 3 word\r\n"  // a line end from another system
        "Dog 3 word\n"    // a capital
        "go 2 word\n"     // too short
        "watermelons 11 word\n"
        "fish 5 word\n"    // the wrong length
        "bird 4 thing\n"   // no such kind
        "tree 4 word x\n"  // more than three fields
        "sun word\n"
        "caf\xc3\xa9 4 word\n"
        "cat 3 name\n"  // a second time
        "emma 4 name\n");
    std::string error;
    auto list = WordList::load(file.path(), &error);
    ASSERT_TRUE(list) << error;
    ASSERT_EQ(list->words().size(), 2u);
    EXPECT_EQ(list->words()[0].text, "cat");
    EXPECT_EQ(list->words()[0].kind, WordKind::Words);
    EXPECT_EQ(list->words()[1].text, "emma");
    EXPECT_EQ(list->words()[1].kind, WordKind::Names);
    EXPECT_EQ(list->skipped(), 9u);
}

TEST(WordList, RefusesAFileWithNoGoodEntry) {
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::optional<std::string> text;  // none: no file at all
        const char* reason;
    };
    const Case cases[] = {
        {"missing", std::nullopt, "cannot be opened"},
        {"empty", "", "holds no words"},
        {"only comments", "# word length kind\n\n", "holds no words"},
        {"binary", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe"s, "holds no good line (3 bad)"},
        {"all bad", "cat three word\nDOG 3 word\n", "holds no good line (2 bad)"},
    };
    for (const Case& c : cases) {
        std::optional<TempFile> file;
        if (c.text) file.emplace(*c.text);
        const std::string path =
            file ? file->path() : (fs::temp_directory_path() / "quindle-no-such-list.txt").string();
        std::string error;
        EXPECT_FALSE(WordList::load(path, &error)) << c.name;
        EXPECT_EQ(error, path + ": " + c.reason) << c.name;
        EXPECT_FALSE(WordList::load(path, nullptr)) << c.name;
    }
}

TEST(WordDeck, DealsTheWordsOfTheLongestLengthAndKind) {
    const WordList list = smallList();
    struct Case {
        int maxLength;
        WordKind kind;
        std::set<std::string> words;
    };
    const Case cases[] = {
        {3, WordKind::Words, {"cat", "dog"}},
        {3, WordKind::Names, {"ann"}},
        {4, WordKind::Both, {"cat", "dog", "ann", "fish", "emma", "noah"}},
        {6, WordKind::Names, {"ann", "emma", "noah", "oliver"}},
        {9, WordKind::Words, {"cat", "dog", "fish", "apple", "garden", "elephant"}},
        {10, WordKind::Names, {"ann", "emma", "noah", "oliver", "maximilian"}},
    };
    for (const Case& c : cases) {
        WordDeck deck(list, c.maxLength, c.kind, 7);
        EXPECT_EQ(asSet(deck.words()), c.words) << c.maxLength;
        EXPECT_EQ(deck.remaining(), c.words.size()) << c.maxLength;
        EXPECT_EQ(asSet(deal(deck, c.words.size())), c.words) << c.maxLength;
        EXPECT_EQ(deck.remaining(), 0u);
    }
    EXPECT_EQ(WordDeck(list, 10, WordKind::Both, 1).words().size(), 12u);
    WordDeck tooShort(list, 2, WordKind::Both, 1);
    EXPECT_EQ(tooShort.next(), "");
    EXPECT_EQ(tooShort.remaining(), 0u);
}

TEST(WordDeck, GivesEveryWordOnceARoundThenBeginsANewRound) {
    const WordList list = smallList();
    for (uint64_t seed = 0; seed < 50; ++seed) {
        WordDeck deck(list, 10, WordKind::Both, seed);
        const auto first = deal(deck, 12);
        EXPECT_EQ(asSet(first).size(), 12u) << seed;
        EXPECT_EQ(deck.remaining(), 0u);
        const auto second = deal(deck, 12);
        EXPECT_EQ(asSet(second).size(), 12u) << seed;
        EXPECT_NE(second.front(), first.back()) << seed;
        WordDeck again(list, 10, WordKind::Both, seed);
        EXPECT_EQ(deal(again, 12), first) << "a seed deals one order";
    }
    WordDeck a(list, 10, WordKind::Both, 1), b(list, 10, WordKind::Both, 2);
    EXPECT_NE(deal(a, 12), deal(b, 12));
    // A deck of one word gives it again and again.
    WordDeck one(list, 3, WordKind::Names, 3);
    EXPECT_EQ(deal(one, 3), (std::vector<std::string>{"ann", "ann", "ann"}));
}

TEST(WordDeck, MarkingTheUsedWordsRestoresTheRound) {
    const WordList list = smallList();
    // The words a player was given, marked oldest first into a deck of another seed, leave that
    // deck with the same words to come in the round, also past a round's end (7 words a round).
    for (size_t given : {0u, 1u, 5u, 7u, 10u, 21u}) {
        WordDeck played(list, 10, WordKind::Words, 11);
        const auto history = deal(played, given);
        WordDeck restored(list, 10, WordKind::Words, 99);
        for (const auto& w : history) restored.markUsed(w);
        ASSERT_EQ(restored.remaining(), played.remaining()) << given;
        EXPECT_EQ(asSet(deal(restored, restored.remaining())), asSet(deal(played, played.remaining()))) << given;
    }
    WordDeck deck(list, 4, WordKind::Both, 5);
    deck.markUsed("elephant");  // longer than the deck's words
    deck.markUsed("zebra");     // not in the list
    EXPECT_EQ(deck.remaining(), 6u);
    deck.markUsed("cat");
    deck.markUsed("cat");  // given twice: the second time in a new round
    EXPECT_EQ(deck.remaining(), 5u);
    EXPECT_EQ(asSet(deal(deck, 5)).count("cat"), 0u);
}
