// The answer history of the player database: every answer a screen reports, and what those
// answers add up to for the player (each sign's box, the confusions, the answers per day).
// record() returns at once: a writer thread of its own commits each answer, with the totals it
// changed, in one transaction, as soon as it is given, so the frame never waits for the disk and
// a crash loses at most the answer being written. Everything but the writer runs on the main
// thread; the totals in memory are always up to date with the answers recorded.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/Mastery.h"

namespace quindle {

// One answer, as a screen reports it.
struct Answer {
    std::string mode;      // "practice", "challenge", "review", "words", "signcheck", ...
    std::string asked;     // the sign asked: "a" to "z", "1" to "10"
    std::string answered;  // the sign given; "" when the learner gave none (a skip, a miss)
    int answerMs = 0;      // from the moment the question was shown to the answer
};

// An answer as the history holds it.
struct AnswerRecord {
    Answer answer;
    bool right = false;
    int64_t at = 0;   // ms since 1970 (UTC)
    std::string day;  // the local date then, "2024-05-10"
};

struct Confusion {
    int times = 0;
    int64_t lastAt = 0;
    bool operator==(const Confusion&) const = default;
};

// A word of the word-reading screen as word_answers keeps it.
struct WordRecord {
    std::string word, typed, missed;  // typed "" for a skipped word
    double lettersPerSecond = 0;
    bool right = false;
};

struct DayCount {
    int right = 0, wrong = 0;
    bool operator==(const DayCount&) const = default;
};

// What the history adds up to for one player.
struct ProgressSummary {
    std::map<std::string, SignMemory> signs;                              // sign -> box; seen signs only
    std::map<std::pair<std::string, std::string>, Confusion> confusions;  // (asked, answered)
    std::map<std::string, DayCount> days;                                 // local date -> answers

    bool operator==(const ProgressSummary&) const = default;
    // Counts one answer in, in the order the answers were given.
    void count(const AnswerRecord& a);
    // The sign's memory (a new sign's when it was never answered).
    SignMemory memoryOf(const std::string& sign) const;
};

class History {
public:
    // Opens the history of the `player` row in the database file (already at the latest schema)
    // on a connection of its own. `wallMs` gives the time of an answer, in ms since 1970.
    // nullptr, with a console line, when the file or its history tables can't be used.
    static std::unique_ptr<History> open(const std::string& path, long long player, std::function<int64_t()> wallMs);
    // Writes what is still queued, then stops the writer.
    ~History();

    // Counts the answer in at once and queues it for the writer. An `asked` that is no sign is
    // stored but counts toward nothing.
    void record(const Answer& answer);
    // The word and the answers for its letters, committed together in one transaction: a word is
    // never kept without its letters, nor its letters without it.
    void recordWord(const WordRecord& word, const std::vector<Answer>& letters);
    // Waits until every answer recorded so far has been committed (or has failed, with its line).
    void flush();

    const ProgressSummary& summary() const { return summary_; }
    long long player() const { return player_; }
    int64_t now() const { return wallMs_(); }

    struct Writer;
    struct Entry;

private:
    History() = default;
    void queue(Entry&& entry);
    void printErrors();

    long long player_ = 0;
    std::function<int64_t()> wallMs_;
    ProgressSummary summary_;
    std::unique_ptr<Writer> writer_;
};

// An answer's time as the history keeps it: whole ms, from 0 to an hour.
int answerMsOf(double ms);

// The app's own history (appModel().history), for the screens: records the answer when a history is
// open, and does nothing otherwise.
void recordAnswer(const std::string& mode, const std::string& asked, const std::string& answered, double answerMs);

}  // namespace quindle
