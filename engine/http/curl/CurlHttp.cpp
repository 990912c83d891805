// HTTP GET on libcurl: one worker thread drives a multi handle for every request; the main
// thread only hands requests over and collects finished ones, so no callback ever runs on the
// worker.
#include <curl/curl.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/http/Http.h"

namespace eng {

namespace {

void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

class CurlHttp final : public Http {
public:
    CurlHttp(const HttpLimits& limits, std::string userAgent) : limits_(limits), userAgent_(std::move(userAgent)) {
        globalInit();
        multi_ = curl_multi_init();
        worker_ = std::thread([this] { run(); });
    }

    ~CurlHttp() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        curl_multi_wakeup(multi_);
        worker_.join();
        curl_multi_cleanup(multi_);
    }

    RequestId get(const std::string& url, HttpCallback done) override {
        RequestId id = ++lastId_;
        callbacks_.emplace(id, std::move(done));
        {
            std::lock_guard<std::mutex> lock(mutex_);
            toStart_.push_back({id, url});
            states_[id] = State::Pending;
            ++pending_;
        }
        curl_multi_wakeup(multi_);
        return id;
    }

    void cancel(RequestId id) override {
        if (callbacks_.erase(id) == 0) return;  // unknown, or already delivered
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = states_.find(id);
            if (it == states_.end()) return;
            if (it->second == State::Arrived) {
                // Its result waits in arrived_; poll() finds no callback and drops it.
                states_.erase(it);
                return;
            }
            it->second = State::Cancelled;
            --pending_;
            toCancel_.push_back(id);
        }
        arrivedCv_.notify_all();
        curl_multi_wakeup(multi_);
    }

    void poll() override {
        std::deque<Arrival> ready;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ready.swap(arrived_);
            for (const Arrival& a : ready) states_.erase(a.id);
        }
        for (Arrival& a : ready) {
            // A callback may have cancelled a later request of this same batch.
            auto it = callbacks_.find(a.id);
            if (it == callbacks_.end()) continue;
            HttpCallback done = std::move(it->second);
            callbacks_.erase(it);
            if (done) done(a.result);
        }
    }

    size_t inFlight() const override { return callbacks_.size(); }

    size_t waitArrived(int timeoutMs) override {
        std::unique_lock<std::mutex> lock(mutex_);
        arrivedCv_.wait_for(lock, std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0),
                            [this] { return pending_ == 0; });
        return pending_;
    }

private:
    enum class State { Pending, Cancelled, Arrived };
    struct Start {
        RequestId id;
        std::string url;
    };
    struct Arrival {
        RequestId id;
        HttpResult result;
    };
    // Worker-side state of one running transfer.
    struct Transfer {
        RequestId id = 0;
        CURL* easy = nullptr;
        std::string body;
        bool tooLarge = false;
        size_t maxBody = 0;
        char error[CURL_ERROR_SIZE] = {};
    };

    static size_t onBody(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        size_t n = size * count;
        if (t->body.size() + n > t->maxBody) {
            t->tooLarge = true;
            return 0;  // makes curl stop the transfer
        }
        t->body.append(data, n);
        return n;
    }

    void begin(const Start& s, std::unordered_map<CURL*, std::unique_ptr<Transfer>>& running) {
        auto t = std::make_unique<Transfer>();
        t->id = s.id;
        t->maxBody = limits_.maxBodyBytes;
        t->easy = curl_easy_init();
        if (!t->easy) {
            HttpResult r;
            r.error = "can't create a request";
            finish(s.id, std::move(r));
            return;
        }
        CURL* e = t->easy;
        curl_easy_setopt(e, CURLOPT_URL, s.url.c_str());
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, limits_.connectTimeoutMs);
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, limits_.totalTimeoutMs);
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limits_.maxBodyBytes));
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &CurlHttp::onBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->error);
        if (!userAgent_.empty()) curl_easy_setopt(e, CURLOPT_USERAGENT, userAgent_.c_str());
        if (curl_multi_add_handle(multi_, e) != CURLM_OK) {
            curl_easy_cleanup(e);
            HttpResult r;
            r.error = "can't start the request";
            finish(s.id, std::move(r));
            return;
        }
        running.emplace(e, std::move(t));
    }

    HttpResult resultOf(const Transfer& t, CURLcode code) const {
        HttpResult r;
        if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
            r.error = "answer larger than " + std::to_string(limits_.maxBodyBytes) + " bytes";
        } else if (code != CURLE_OK) {
            r.error = t.error[0] ? t.error : curl_easy_strerror(code);
        } else {
            r.ok = true;
            curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &r.status);
            r.body = t.body;
        }
        return r;
    }

    // Worker thread: hands a finished request to the main thread unless it was cancelled.
    void finish(RequestId id, HttpResult result) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = states_.find(id);
            if (it == states_.end()) return;
            if (it->second == State::Cancelled) {
                states_.erase(it);
                return;
            }
            it->second = State::Arrived;
            --pending_;
            arrived_.push_back({id, std::move(result)});
        }
        arrivedCv_.notify_all();
    }

    void run() {
        std::unordered_map<CURL*, std::unique_ptr<Transfer>> running;
        auto drop = [&](CURL* e) {
            curl_multi_remove_handle(multi_, e);
            curl_easy_cleanup(e);
            running.erase(e);
        };
        for (;;) {
            std::deque<Start> starts;
            std::vector<RequestId> cancels;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (stop_) break;
                for (Start& s : toStart_) {
                    auto it = states_.find(s.id);
                    if (it != states_.end() && it->second == State::Cancelled) {
                        states_.erase(it);  // cancelled before it began
                    } else {
                        starts.push_back(std::move(s));
                    }
                }
                toStart_.clear();
                cancels.swap(toCancel_);
            }
            for (const Start& s : starts) begin(s, running);
            for (RequestId id : cancels) {
                for (auto& [easy, t] : running) {
                    if (t->id != id) continue;
                    drop(easy);
                    break;
                }
                std::lock_guard<std::mutex> lock(mutex_);
                auto it = states_.find(id);
                if (it != states_.end() && it->second == State::Cancelled) states_.erase(it);
            }

            int still = 0;
            curl_multi_perform(multi_, &still);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
                if (msg->msg != CURLMSG_DONE) continue;
                auto it = running.find(msg->easy_handle);
                if (it == running.end()) continue;
                HttpResult r = resultOf(*it->second, msg->data.result);
                RequestId id = it->second->id;
                drop(msg->easy_handle);
                finish(id, std::move(r));
            }
            curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }
        for (auto& [easy, t] : running) {
            curl_multi_remove_handle(multi_, easy);
            curl_easy_cleanup(easy);
        }
    }

    const HttpLimits limits_;
    const std::string userAgent_;
    CURLM* multi_ = nullptr;
    std::thread worker_;

    // Main thread only.
    RequestId lastId_ = 0;
    std::unordered_map<RequestId, HttpCallback> callbacks_;

    // Shared with the worker, under mutex_.
    std::mutex mutex_;
    std::condition_variable arrivedCv_;
    bool stop_ = false;
    std::deque<Start> toStart_;
    std::vector<RequestId> toCancel_;
    std::deque<Arrival> arrived_;
    std::unordered_map<RequestId, State> states_;
    size_t pending_ = 0;  // requests neither arrived nor cancelled
};

}  // namespace

std::unique_ptr<Http> makeCurlHttp(const HttpLimits& limits, std::string userAgent) {
    return std::make_unique<CurlHttp>(limits, std::move(userAgent));
}

}  // namespace eng
