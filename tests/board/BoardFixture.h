// The app under the driver, with a loopback stub answering the board's requests from settings the
// test changes between visits; and the board as a user reads it off the tree.
#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/DriverProcess.h"
#include "tests/support/HttpStub.h"

namespace boardtest {

using nlohmann::json;

// What the stub answers; every delay is real time before the answer is sent.
struct Replies {
    std::string list = "[]";
    std::string rank = "1";
    int listDelay = 0, rankDelay = 0, playersDelay = 0;
};

// A documents folder prepared with files before the app starts; removed with the object.
class Documents {
public:
    Documents();
    ~Documents();
    void write(const std::string& name, const std::string& content);
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// n rows named P1..Pn, best first, with every field.
json makeRows(int n);

class BoardApp {
public:
    // `documents`: a prepared documents folder, or "" for a fresh one.
    explicit BoardApp(Replies replies = {}, std::string documents = "");

    void setReplies(const Replies& r) {
        std::lock_guard<std::mutex> lock(mu_);
        replies_ = r;
    }
    Replies replies() {
        std::lock_guard<std::mutex> lock(mu_);
        return replies_;
    }
    qtest::DriverProcess& driver() { return *driver_; }
    qtest::HttpStub& stub() { return *stub_; }

    // From the menu: the ranking button, the slide-in; `settle` waits for the answers too.
    void openBoard(bool settle = true);
    // The board's home button and the slide back to the menu.
    void goHome();
    // Leaves, answers with a list of n rows from now on, and comes back once its answers are in.
    void revisitWithRows(int n);

    // A finger drag on the board's panel by dy content units (negative: upwards).
    void swipe(float dy);
    void tapPanel();
    // Touches that end at the height they began at, after moving away and back.
    void swipeBackToStart();

    json boardState() { return driver_->state()["scene_state"]; }
    // The visible objects of the board's own layers.
    std::vector<json> boardObjects();
    // The row numbers shown in slots 1, 2, ... (their rank texts), in slot order.
    std::vector<int> shownRows();
    // "11-20", or "" when no row shows; fails the test when the numbers or slots are not a run.
    std::string page();
    std::string text(const std::string& name);
    // Console lines since the last call.
    std::vector<std::string> console();

private:
    std::mutex mu_;
    Replies replies_;
    std::unique_ptr<qtest::HttpStub> stub_;
    std::unique_ptr<qtest::DriverProcess> driver_;
};

}  // namespace boardtest
