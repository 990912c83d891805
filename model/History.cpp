/*
 * Keeps a player's answers and running totals in memory on the main thread and stores them from a
 * writer thread. record() and recordWord() count answers into the summary, copy the totals they
 * leave and queue them as one entry. The writer takes all that is waiting and commits it, and
 * flush() waits until it has caught up. The queue, its counters, the error lines and the loss flag
 * are shared under one mutex. The connection and its statements are used by open() first and by
 * the writer once its thread starts. On opening, answers that the stored totals don't cover yet
 * are counted in before the writer runs.
 */
#include "model/History.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "engine/core/Console.h"
#include "model/Calendar.h"
#include "model/DataNotices.h"
#include "model/Database.h"
#include "model/Migrations.h"
#include "model/Model.h"
#include "model/Signs.h"

namespace quindle {

// The day's count goes up for whatever was asked; the sign's memory changes just when that is a
// sign, and a confusion needs both sides to be signs. If "m" is asked and "n" answered, the day's
// wrong count, the memory of "m" and the pair (m, n) all change. A wrong answer that is no sign
// stops short of the pair.
void ProgressSummary::count(const AnswerRecord& a) {
    const Answer& x = a.answer;
    DayCount& d = days[a.day];
    (a.right ? d.right : d.wrong) += 1;
    if (!isSign(x.asked)) return;
    learn(signs[x.asked], a.right, a.at);
    if (!a.right && isSign(x.answered)) {
        Confusion& c = confusions[{x.asked, x.answered}];
        ++c.times;
        c.lastAt = a.at;
    }
}

// Looks up with find() because operator[] would add an entry for a sign never seen.
SignMemory ProgressSummary::memoryOf(const std::string& sign) const {
    auto it = signs.find(sign);
    return it == signs.end() ? SignMemory{} : it->second;
}

namespace {

// Two empty strings match but don't make a right answer.
bool isRight(const Answer& a) { return !a.asked.empty() && a.asked == a.answered; }

// One answer and the totals it leaves, as the writer stores them. The totals are whole values,
// not increments, so a row written twice or late still holds what memory holds.
struct PendingWrite {
    AnswerRecord record;
    // Tells whether memory holds a total to store; confused does the same for confusion. The day's
    // total has no flag because it is written with each answer.
    bool sign = false;
    SignMemory memory;
    bool confused = false;
    Confusion confusion;
    DayCount day;
};

}  // namespace

// What one transaction writes: one answer, or a word with the answers for its letters.
struct History::Entry {
    std::optional<WordRecord> word;
    int64_t at = 0;  // the word's time
    std::vector<PendingWrite> answers;
    // Names the entry in the line about its loss. An entry without a word must hold at least one
    // answer, since at(0) throws on an empty list; record() puts in exactly one.
    std::string what() const {
        if (word) return "the word " + word->word;
        const Answer& a = answers.at(0).record.answer;
        return "an answer (" + a.mode + ", " + a.asked + ")";
    }
};

namespace {

const char* const kInsertAnswer =
    "INSERT INTO answer_history (player, mode, asked, answered, correct, answer_ms, answered_at, day) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
// excluded stands for the row that was to be inserted, so a conflict replaces the stored totals
// and adds nothing to them. This needs a unique key on (player, sign). The column order is also
// the order of the values in putTotals().
const char* const kPutMemory =
    "INSERT INTO sign_memory (player, sign, box, due_at, last_at, right_count, wrong_count, streak) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (player, sign) DO UPDATE SET box = excluded.box, "
    "due_at = excluded.due_at, last_at = excluded.last_at, right_count = excluded.right_count, "
    "wrong_count = excluded.wrong_count, streak = excluded.streak";
const char* const kPutConfusion =
    "INSERT INTO confusions (player, asked, answered, times, last_at) VALUES (?, ?, ?, ?, ?) "
    "ON CONFLICT (player, asked, answered) DO UPDATE SET times = excluded.times, last_at = excluded.last_at";
const char* const kPutDay =
    "INSERT INTO daily_answers (player, day, right_count, wrong_count) VALUES (?, ?, ?, ?) "
    "ON CONFLICT (player, day) DO UPDATE SET right_count = excluded.right_count, wrong_count = excluded.wrong_count";
const char* const kInsertWord =
    "INSERT INTO word_answers (player, word, letters_per_second, correct, typed, missed, answered_at) "
    "VALUES (?, ?, ?, ?, ?, ?, ?)";
// last_id is the answer_history id up to which the stored totals count this player's answers.
// catchUp() starts after it.
const char* const kPutCounted =
    "INSERT INTO history_counted (player, last_id) VALUES (?, ?) "
    "ON CONFLICT (player) DO UPDATE SET last_id = excluded.last_id";

// NULL, text and real numbers all read as 0. The column must be part of the query's result,
// because operator[] on a const row doesn't check for a missing key.
long long num(const nlohmann::json& row, const char* col) {
    const auto& v = row[col];
    return v.is_number_integer() ? v.get<long long>() : 0;
}

std::string text(const nlohmann::json& row, const char* col) {
    const auto& v = row[col];
    return v.is_string() ? v.get<std::string>() : "";
}

}  // namespace

struct History::Writer {
    long long player = 0;
    // Declared before the statements, so it is destroyed after them.
    std::unique_ptr<Database> db;
    std::unique_ptr<Database::Statement> insertAnswer, putMemory, putConfusion, putDay, putCounted, insertWord;

    std::mutex m;
    // wake tells the writer of new entries or of the stop; done tells flush() that a batch is
    // finished.
    std::condition_variable wake, done;
    std::deque<Entry> queue;
    // Both count entries, not answers: a word with five letters adds one.
    uint64_t queued = 0, finished = 0;
    bool stopping = false;
    std::vector<std::string> errors;
    bool lost = false;  // an answer could not be written since the main thread last looked
    std::thread thread;

    // Takes m itself, so it must not be called with m held. The database's error sink ends here,
    // which means that no SQL may run under the lock either.
    void error(const std::string& line) {
        std::lock_guard<std::mutex> g(m);
        errors.push_back(line);
    }

    bool prepare() {
        insertAnswer = db->prepare(kInsertAnswer);
        putMemory = db->prepare(kPutMemory);
        putConfusion = db->prepare(kPutConfusion);
        putDay = db->prepare(kPutDay);
        putCounted = db->prepare(kPutCounted);
        // A history opened on a database before the word-reading screen has no word_answers.
        if (db->hasTable("word_answers")) insertWord = db->prepare(kInsertWord);
        // insertWord is left out of the test, so a database without word_answers still keeps
        // single answers. A word entry then fails as a whole, in writeEntry().
        return insertAnswer && putMemory && putConfusion && putDay && putCounted;
    }

    bool putTotals(const std::string& sign, const SignMemory& s) {
        return putMemory->run({player, sign, (long long)s.box, (long long)s.dueAt, (long long)s.lastAt,
                               (long long)s.right, (long long)s.wrong, (long long)s.streak});
    }
    bool putConfusionRow(const std::pair<std::string, std::string>& k, const Confusion& c) {
        return putConfusion->run({player, k.first, k.second, (long long)c.times, (long long)c.lastAt});
    }
    bool putDayRow(const std::string& day, const DayCount& d) {
        return putDay->run({player, day, (long long)d.right, (long long)d.wrong});
    }

    bool write(const PendingWrite& w) {
        const AnswerRecord& r = w.record;
        if (!insertAnswer->run({player, r.answer.mode, r.answer.asked, r.answer.answered, (long long)(r.right ? 1 : 0),
                                (long long)r.answer.answerMs, (long long)r.at, r.day}))
            return false;
        // Read right after the answer's insert, because the totals below may insert rows too and
        // change the connection's last id.
        const long long id = db->lastInsertId();
        if (w.sign && !putTotals(r.answer.asked, w.memory)) return false;
        if (w.confused && !putConfusionRow({r.answer.asked, r.answer.answered}, w.confusion)) return false;
        return putDayRow(r.day, w.day) && putCounted->run({player, id});
    }

    bool writeEntry(const Entry& e) {
        if (e.word) {
            const WordRecord& w = *e.word;
            if (!insertWord || !insertWord->run({player, w.word, w.lettersPerSecond, (long long)(w.right ? 1 : 0),
                                                 w.typed, w.missed, (long long)e.at}))
                return false;
        }
        for (const PendingWrite& w : e.answers)
            if (!write(w)) return false;
        return true;
    }

    // An early return leaves t uncommitted, and its destructor rolls back what the batch had
    // written so far.
    bool commitAll(const std::vector<Entry>& batch) {
        Transaction t(*db);
        if (!t.began()) return false;
        for (const Entry& e : batch)
            if (!writeEntry(e)) return false;
        return t.commit();
    }

    // A batch of several gets one try and is then split; a single entry gets three, with pauses of
    // 50, 100 and 150 ms after the failed ones. With three entries of which the second can't be
    // written, the joint try fails, the first and third are then committed alone and the second is
    // reported lost.
    void commit(const std::vector<Entry>& batch) {
        // A locked database (the main thread saving the profile) clears within its busy wait; a
        // second and third try cover a longer hold.
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (commitAll(batch)) return;
            if (batch.size() > 1) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50 * (attempt + 1)));
        }
        // The entries are retried in queue order, so where two hold totals for the same sign or
        // day the newer ones are stored last.
        if (batch.size() > 1) {
            // One entry at fault must not take the others with it.
            for (const Entry& e : batch) commit({e});
            return;
        }
        error("history: " + batch[0].what() + " could not be written and is lost");
        // Locked only now, since error() above has taken and released the same mutex.
        std::lock_guard<std::mutex> g(m);
        lost = true;
    }

    // Holds the lock except while committing, so the main thread can go on queueing during a slow
    // write; what arrives meanwhile forms the next batch.
    void run() {
        std::unique_lock<std::mutex> lock(m);
        for (;;) {
            wake.wait(lock, [this] { return stopping || !queue.empty(); });
            // Tested on the queue and not on stopping, so entries still waiting at shutdown are
            // written first.
            if (queue.empty()) break;  // stopping, and nothing left
            std::vector<Entry> batch(std::make_move_iterator(queue.begin()), std::make_move_iterator(queue.end()));
            queue.clear();
            lock.unlock();
            commit(batch);
            lock.lock();
            // Lost entries count as finished too; otherwise flush() would wait for them forever.
            finished += batch.size();
            done.notify_all();
        }
    }
};

namespace {

bool loadSummary(Database& db, long long player, ProgressSummary& s, long long& lastId) {
    auto signs = db.query("SELECT * FROM sign_memory WHERE player = ?", {player});
    auto confusions = db.query("SELECT * FROM confusions WHERE player = ?", {player});
    auto days = db.query("SELECT * FROM daily_answers WHERE player = ?", {player});
    auto counted = db.query("SELECT last_id FROM history_counted WHERE player = ?", {player});
    // Any failed read gives up before s is touched. Zeros in place of unread totals would later be
    // written over the stored ones.
    if (!signs || !confusions || !days || !counted) return false;
    for (const auto& r : *signs) {
        SignMemory m;
        m.box = int(num(r, "box"));
        m.dueAt = num(r, "due_at");
        m.lastAt = num(r, "last_at");
        m.right = int(num(r, "right_count"));
        m.wrong = int(num(r, "wrong_count"));
        m.streak = int(num(r, "streak"));
        s.signs[text(r, "sign")] = m;
    }
    for (const auto& r : *confusions)
        s.confusions[{text(r, "asked"), text(r, "answered")}] = {int(num(r, "times")), num(r, "last_at")};
    for (const auto& r : *days) s.days[text(r, "day")] = {int(num(r, "right_count")), int(num(r, "wrong_count"))};
    // With no row for the player, 0 makes catchUp() take in all of their answers that have a
    // positive id.
    lastId = counted->empty() ? 0 : num((*counted)[0], "last_id");
    return true;
}

// Answers the totals don't count yet (rows added by a tool, or totals reset by a later schema
// step) are counted in, and the totals stored whole again.
bool catchUp(History::Writer& w, ProgressSummary& s, long long lastId) {
    // Ordered by id because what learn() makes of an answer may depend on those before it. With
    // last_id 40 and rows 41 and 42, both are counted, the totals rewritten and 42 stored, so the
    // next opening finds nothing to do.
    auto rows = w.db->query("SELECT * FROM answer_history WHERE player = ? AND id > ? ORDER BY id", {w.player, lastId});
    if (!rows) return false;
    if (rows->empty()) return true;
    for (const auto& r : *rows) {
        AnswerRecord a;
        a.answer = {text(r, "mode"), text(r, "asked"), text(r, "answered"), int(num(r, "answer_ms"))};
        a.right = num(r, "correct") != 0;
        a.at = num(r, "answered_at");
        a.day = text(r, "day");
        s.count(a);
    }
    // The totals and last_id change in one transaction. If they could be stored apart, a crash
    // between them would have the same answers counted again or not at all.
    Transaction t(*w.db);
    if (!t.began()) return false;
    for (const char* table : {"sign_memory", "confusions", "daily_answers"})
        if (!w.db->exec(std::string("DELETE FROM ") + table + " WHERE player = ?", {w.player})) return false;
    for (const auto& [sign, m] : s.signs)
        if (!w.putTotals(sign, m)) return false;
    for (const auto& [k, c] : s.confusions)
        if (!w.putConfusionRow(k, c)) return false;
    for (const auto& [day, d] : s.days)
        if (!w.putDayRow(day, d)) return false;
    if (!w.putCounted->run({w.player, num(rows->back(), "id")})) return false;
    return t.commit();
}

}  // namespace

std::unique_ptr<History> History::open(const std::string& path, long long player, std::function<int64_t()> wallMs) {
    std::string error;
    auto db = Database::open(path, error);
    if (!db) {
        eng::consoleLine("history: " + path + " can't be opened: " + error + "; answers are not kept");
        return nullptr;
    }
    if (schemaVersion(*db) < 1 || !db->hasTable("answer_history")) {
        eng::consoleLine("history: the database has no answer history; answers are not kept");
        return nullptr;
    }
    std::unique_ptr<History> h(new History());
    h->player_ = player;
    h->wallMs_ = std::move(wallMs);
    h->writer_ = std::make_unique<Writer>();
    Writer& w = *h->writer_;
    w.player = player;
    w.db = std::move(db);
    // Set before the first statement is prepared, so errors from here on are collected by the
    // writer. The captured reference stays good because the Writer is on the heap and owns the
    // connection that holds the sink.
    w.db->setErrorSink([&w](const std::string& line) { w.error(line); });
    long long lastId = 0;
    // The order matters: catchUp() writes with the statements that prepare() makes and adds to the
    // totals that loadSummary() reads.
    const bool ready =
        w.prepare() && loadSummary(*w.db, player, h->summary_, lastId) && catchUp(w, h->summary_, lastId);
    h->printErrors();
    if (!ready) {
        eng::consoleLine("history: the answer history can't be read; answers are not kept");
        // Destroys h while its thread has not been started, which is why the destructor asks
        // joinable() first.
        return nullptr;
    }
    // Started last, once the main thread has finished its own SQL on this connection.
    w.thread = std::thread([&w] { w.run(); });
    return h;
}

History::~History() {
    if (!writer_) return;
    {
        // Set under the mutex, so the writer can't test the flag and then fall asleep just as it
        // changes, missing the notification.
        std::lock_guard<std::mutex> g(writer_->m);
        writer_->stopping = true;
    }
    writer_->wake.notify_all();
    // Waits for the queue to drain. The statements can't be released before this, since the writer
    // may still be running them.
    if (writer_->thread.joinable()) writer_->thread.join();
    printErrors();
    // The statements go before their connection.
    writer_->insertAnswer.reset();
    writer_->putMemory.reset();
    writer_->putConfusion.reset();
    writer_->putDay.reset();
    writer_->putCounted.reset();
    writer_->insertWord.reset();
}

namespace {

// Counts the answer into the summary and gives the totals it leaves, for the writer.
PendingWrite countIn(ProgressSummary& summary, const Answer& answer, int64_t at) {
    PendingWrite w;
    AnswerRecord& r = w.record;
    r.answer = answer;
    r.right = isRight(answer);
    r.at = at;
    r.day = localDay(r.at);
    summary.count(r);
    // Copied after count(), so this is the total with the answer in it. The writer gets copies and
    // never reads the summary, which the main thread goes on changing.
    w.day = summary.days[r.day];
    if (isSign(answer.asked)) {
        w.sign = true;
        w.memory = summary.signs[answer.asked];
        // find() adds no pair when count() made none, as after a wrong answer that is no sign;
        // such an answer is stored without a confusion.
        auto c = summary.confusions.find({answer.asked, answer.answered});
        if (!r.right && c != summary.confusions.end()) {
            w.confused = true;
            w.confusion = c->second;
        }
    }
    return w;
}

}  // namespace

void History::queue(Entry&& entry) {
    {
        std::lock_guard<std::mutex> g(writer_->m);
        writer_->queue.push_back(std::move(entry));
        ++writer_->queued;
    }
    writer_->wake.notify_one();
    // The writer can't print, so its lines wait until the main thread comes by: at the next
    // answer, in flush() or when the history closes.
    printErrors();
}

void History::record(const Answer& answer) {
    Entry e;
    e.answers.push_back(countIn(summary_, answer, wallMs_()));
    queue(std::move(e));
}

// The letters are counted in the order given and share the word's time. They travel in one entry,
// which is the smallest unit commit() splits a batch into.
void History::recordWord(const WordRecord& word, const std::vector<Answer>& letters) {
    Entry e;
    e.word = word;
    e.at = wallMs_();
    for (const Answer& a : letters) e.answers.push_back(countIn(summary_, a, e.at));
    queue(std::move(e));
}

void History::flush() {
    {
        std::unique_lock<std::mutex> lock(writer_->m);
        // Fixes the goal at the entries queued by now. With 7 queued and 5 finished it waits for
        // the count to reach 7.
        const uint64_t target = writer_->queued;
        writer_->done.wait(lock, [&] { return writer_->finished >= target; });
    }
    printErrors();
}

// Takes the lines and the flag out under the lock and prints after releasing it, so the writer
// isn't held up by the console or the notice. Swapping with empty values also clears them, so each
// line is printed once.
void History::printErrors() {
    std::vector<std::string> lines;
    bool lost = false;
    {
        std::lock_guard<std::mutex> g(writer_->m);
        lines.swap(writer_->errors);
        std::swap(lost, writer_->lost);
    }
    for (const std::string& l : lines) eng::consoleLine(l);
    if (lost) progressNotKept(writer_->db->path());
}

// Clamps first and then drops the fraction: -5 gives 0, 1234.9 gives 1234 and 4000000 gives
// 3600000. Clamping before the cast also keeps huge values within int.
int answerMsOf(double ms) { return int(ms < 0 ? 0 : ms > 3.6e6 ? 3.6e6 : ms); }

void recordAnswer(const std::string& mode, const std::string& asked, const std::string& answered, double answerMs) {
    if (History* h = appModel().history.get()) h->record({mode, asked, answered, answerMsOf(answerMs)});
}

}  // namespace quindle
