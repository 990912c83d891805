// The words the reading screen spells: the shipped list (words/words.txt among the resources) read
// once into typed entries, and a deck that deals them in random order without repeats.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace quindle {

// What an entry is; Both only ever selects, no entry is of kind Both.
enum class WordKind { Words, Names, Both };

struct Word {
    std::string text;  // a to z only, 3 to 10 letters
    WordKind kind;
};

class WordList {
public:
    static constexpr int kShortest = 3;
    static constexpr int kLongest = 10;

    // Reads a list of lines "word length kind" (kind "word" or "name"; lines starting with '#'
    // are comments). A line that is malformed, names a length other than the word's, holds other
    // letters than a to z, or repeats an earlier word is skipped and counted. Nothing, with a
    // reason in `error`, when the file can't be read or holds no good entry.
    static std::optional<WordList> load(const std::string& path, std::string* error);

    const std::vector<Word>& words() const { return words_; }
    // The lines skipped as bad when the list was read.
    size_t skipped() const { return skipped_; }

private:
    std::vector<Word> words_;
    size_t skipped_ = 0;
};

// The words of a list of at most `maxLength` letters and of one kind, dealt in rounds: each round
// gives every one of them once, in an order drawn from the seed, and the next begins when it is
// used up (never with the word that ended the last).
class WordDeck {
public:
    WordDeck(const WordList& list, int maxLength, WordKind kind, uint64_t seed);

    // The next word; empty when no word of the list fits the length and kind.
    std::string next();
    // Counts a word as given, as next() would have: out of the current round, or, when the round
    // no longer holds it (given already, or the round used up), out of a new round begun first.
    // Marking the player's answered words oldest first restores the deck as it stood. Nothing
    // for a word the deck doesn't deal.
    void markUsed(const std::string& word);
    // The words still to come in this round.
    size_t remaining() const { return left_.size(); }
    // Every word the deck deals, in list order.
    const std::vector<std::string>& words() const { return pool_; }

private:
    void newRound();

    static constexpr size_t kGiven = SIZE_MAX;

    std::vector<std::string> pool_;
    std::vector<std::string> left_;  // the round's words still to come, the next at the back
    // Every word of the pool: its index in left_, or kGiven once given in this round.
    std::unordered_map<std::string, size_t> place_;
    std::string last_;
    std::mt19937_64 random_;
};

}  // namespace quindle
