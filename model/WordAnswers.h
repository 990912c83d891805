// What the word-reading screen keeps of the player: each word answered (the table word_answers of
// voc.sqlite: the word, the speed it was read at, right or wrong, what was typed and the letters
// missed), the scores they add up to, and the screen's settings.
#pragma once
#include <string>
#include <vector>

namespace quindle {

// The typed word as it is checked: lower case, without spaces.
std::string normalizedAnswer(const std::string& typed);

// The right word and the typed one side by side, letter by letter, lined up so that a letter
// left out or put in marks only itself (the fewest letters changed, added or left out). A gap is 0.
struct LetterPair {
    char right = 0, typed = 0;
    bool same() const { return right == typed; }
};
std::vector<LetterPair> lineUp(const std::string& word, const std::string& typed);
// The letters of the word read wrong or left out, in order ("" when it was read right).
std::string missedLetters(const std::vector<LetterPair>& pairs);

struct WordAnswer {
    std::string word, typed;  // typed "" for a skipped word
    double lettersPerSecond = 0;
    bool right = false;
};
// Stores the answer with its missed letters and, in the same transaction, each letter of the
// word as an answer of the history (mode "words", `answerMs` from the word's start), through the
// history's writer. False (with a console line) when there is no database to keep it in.
bool storeWordAnswer(const WordAnswer& a, double answerMs);

struct WordScores {
    int streak = 0;        // the words read right since the last one read wrong or skipped
    double bestSpeed = 0;  // the fastest a word was read right, letters per second
};
WordScores readWordScores();
// Every word answered, oldest first.
std::vector<std::string> answeredWords();

// The screen's settings, kept with the player's other settings.
struct WordSettings {
    static constexpr int kSlowest = 1, kFastest = 8, kShortest = 3, kLongest = 10;
    int speed = 3;              // letters per second
    int longest = 6;            // letters
    std::string kind = "both";  // "words", "names" or "both"
    bool autoplay = true;       // the next word comes by itself after a right answer
};
WordSettings readWordSettings();
// False (with a console line) when they could not be stored; they then hold until the app ends.
bool storeWordSettings(const WordSettings& s);

}  // namespace quindle
