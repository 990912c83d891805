// The answer history's costs against the frame budget (16.7 ms at 60 fps), headless, the real
// screens in-process: recording 10,000 answers (what a screen's frame pays per answer, and how
// long the writer takes to commit them all), opening a history of 100,000 answers, and the frame
// that builds the progress screen (and the one that builds review) from it, update and software
// render at 640 x 1024 timed apart. Prints microseconds and ratios to the budget.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Start.h"
#include "bench/support/HeadlessApp.h"
#include "engine/Engine.h"
#include "engine/render/Renderer.h"
#include "model/Calendar.h"
#include "model/Database.h"
#include "model/History.h"
#include "model/Migrations.h"
#include "model/Model.h"
#include "model/Player.h"
#include "model/Signs.h"

namespace {

namespace fs = std::filesystem;
using bench::kFrameMs;
constexpr int kWritten = 10'000, kHistory = 100'000, kOpens = 5;
constexpr int64_t kMin = 60'000;

using bench::Steady;
using bench::usSince;

double at(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

// A fresh copy of the seed at the latest schema.
std::string freshDatabase(const std::string& dir) {
    const std::string path = dir + "/voc.sqlite";
    fs::remove(path);
    fs::copy_file(std::string(QUINDLE_ASSETS) + "/voc.sqlite", path);
    std::string error;
    auto db = quindle::Database::open(path, error);
    if (!db || !quindle::migratePlayerDatabase(*db)) std::fprintf(stderr, "bench_progress: %s\n", error.c_str());
    return path;
}

// Some answer: mostly right, now and then one look-alike for another.
quindle::Answer someAnswer(int i) {
    const auto& signs = quindle::allSigns();
    const std::string& asked = signs[size_t(i * 7) % signs.size()];
    const auto& like = quindle::lookAlikes(asked);
    const std::string answered = i % 4 == 0 && !like.empty() ? like[size_t(i) % like.size()] : asked;
    return {"practice", asked, answered, 800 + i % 1000};
}

void writing(const std::string& dir) {
    const std::string path = freshDatabase(dir);
    int64_t now = quindle::parseLocalTime("2024-05-10T09:00");
    auto h = quindle::History::open(path, 1, [&now] { return now; });
    std::vector<double> perAnswer;
    const auto t0 = Steady::now();
    for (int i = 0; i < kWritten; ++i) {
        now += 3000;
        const auto t = Steady::now();
        h->record(someAnswer(i));
        perAnswer.push_back(usSince(t));
    }
    const double queued = usSince(t0);
    h->flush();
    const double committed = usSince(t0);
    std::printf("record(), %d answers: per answer median %.1f us, p99 %.1f, max %.1f (max / frame budget %.4f)\n",
                kWritten, at(perAnswer, 0.5), at(perAnswer, 0.99), at(perAnswer, 1.0),
                at(perAnswer, 1.0) / (kFrameMs * 1000));
    std::printf("  all queued in %.1f ms; all committed by the writer in %.1f ms (%.2f ms an answer)\n", queued / 1000,
                committed / 1000, committed / 1000 / kWritten);
}

// 100,000 answers over 100 days, stored in one transaction the way the writer stores them, then
// counted into the totals by one open.
void seedHistory(const std::string& dir) {
    const std::string path = freshDatabase(dir);
    std::string error;
    auto db = quindle::Database::open(path, error);
    quindle::Transaction t(*db);
    auto insert = db->prepare(
        "INSERT INTO answer_history (player, mode, asked, answered, correct, answer_ms, answered_at, day) "
        "VALUES (1, ?, ?, ?, ?, ?, ?, ?)");
    const int64_t end = quindle::parseLocalTime("2024-05-10T08:00");
    for (int i = 0; i < kHistory; ++i) {
        const quindle::Answer a = someAnswer(i);
        const int64_t at = end - int64_t(kHistory - i) * 86 * 1000;  // about 1,000 a day
        insert->run({a.mode, a.asked, a.answered, (long long)(a.asked == a.answered), (long long)a.answerMs,
                     (long long)at, quindle::localDay(at)});
    }
    t.commit();
}

struct Screen {
    std::vector<double> update, render;
};

class Run {
public:
    Run(const std::string& assets, const std::string& docs) : app_(launchedAt(assets), docs) {}

    void frames(int n, Screen* s = nullptr) {
        for (int i = 0; i < n; ++i) {
            const bench::FrameTimes t = app_.frame();
            if (s) s->update.push_back(t.update), s->render.push_back(t.render);
        }
    }

    // Goes to the scene the way a button does, timing the frame that builds it (create runs at
    // the safe point after the request) and the first one that draws it.
    void open(const std::string& scene, Screen& s) {
        auto t0 = Steady::now();
        app_.engine().director().gotoScene(scene, eng::Effect::None, 0);
        app_.engine().safePoint();
        const double build = usSince(t0);
        frames(1, &s);
        s.update.back() += build;
        frames(10);
        app_.engine().director().gotoScene("scr_main", eng::Effect::None, 0);
        app_.engine().director().removeScene(scene);
        app_.engine().safePoint();
        frames(2);
    }

private:
    // The launch's wall time, fixed so the history's days are the same in every run; set before
    // the app starts, which reads it.
    static const std::string& launchedAt(const std::string& assets) {
        quindle::appModel().launchWallMs = quindle::parseLocalTime("2024-05-10T09:00");
        return assets;
    }

    bench::HeadlessApp app_;
};

// The first opening apart: it also loads the pictures the screen is the first to show.
void print(const char* name, const Screen& s) {
    const double budget = kFrameMs * 1000;
    std::printf("%-34s first frame: build+update %7.1f us + render %7.1f us = %.3f of the budget\n", name, s.update[0],
                s.render[0], (s.update[0] + s.render[0]) / budget);
    const Screen rest{{s.update.begin() + 1, s.update.end()}, {s.render.begin() + 1, s.render.end()}};
    if (rest.update.empty()) return;
    std::printf(
        "%-34s later frames: build+update median %7.1f us, max %7.1f | render median %7.1f us, max %7.1f | "
        "worst / budget %.3f\n",
        "", at(rest.update, 0.5), at(rest.update, 1.0), at(rest.render, 0.5), at(rest.render, 1.0),
        (at(rest.update, 1.0) + at(rest.render, 1.0)) / budget);
}

}  // namespace

int main() {
    bench::HeadlessSession session;
    std::printf("bench_progress: build %s, sanitizers %s; frame budget %.1f ms (60 fps)\n", QUINDLE_BUILD_TYPE,
                bench::HeadlessSession::sanitizers(), kFrameMs);
    const std::string& docs = session.docs();
    writing(docs);

    seedHistory(docs);
    Screen progress, review, menu, letters;
    {
        // The menu opens the database and counts the 100,000 answers into the totals once.
        const auto t0 = Steady::now();
        Run run(QUINDLE_ASSETS, docs);
        std::printf("launch counting in %d answers: %.1f ms (once: the totals are stored)\n", kHistory,
                    usSince(t0) / 1000);
        run.frames(30);
        run.open("scr_quindle_list", letters);  // the letter grid, for comparison
        for (int i = 0; i < kOpens; ++i) {
            run.open("scr_progress", progress);
            run.open("scr_review", review);
            run.frames(5, &menu);
        }
    }
    {
        const auto t0 = Steady::now();
        Run run(QUINDLE_ASSETS, docs);
        std::printf("launch with the totals stored: %.1f ms\n", usSince(t0) / 1000);
    }
    print("menu frame (for comparison)", menu);
    print("letter grid (for comparison)", letters);
    print("progress screen, 100,000 answers", progress);
    print("review round, 100,000 answers", review);
    return 0;
}
