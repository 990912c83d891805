// Records each URL as it is sent, for the driver's "requests"; the work is the inner client's.
#include "engine/core/EventLog.h"
#include "engine/http/Http.h"

namespace eng {

namespace {

class RecordingHttp final : public Http {
public:
    RecordingHttp(std::unique_ptr<Http> inner, EventLog& log) : inner_(std::move(inner)), log_(log) {}

    RequestId get(const std::string& url, HttpCallback done) override {
        log_.add("requests", url);
        return inner_->get(url, std::move(done));
    }
    void cancel(RequestId id) override { inner_->cancel(id); }
    void poll() override { inner_->poll(); }
    size_t inFlight() const override { return inner_->inFlight(); }
    size_t waitArrived(int timeoutMs) override { return inner_->waitArrived(timeoutMs); }

private:
    std::unique_ptr<Http> inner_;
    EventLog& log_;
};

}  // namespace

std::unique_ptr<Http> makeRecordingHttp(std::unique_ptr<Http> inner, EventLog& log) {
    return std::make_unique<RecordingHttp>(std::move(inner), log);
}

}  // namespace eng
