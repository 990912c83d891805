#include "tests/support/HttpStub.h"

#include <microhttpd.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace qtest {

struct HttpStubAccess {
    // The raw request line's target, before the server decodes anything: the app's own encoding is
    // what tests look at.
    static void* logUri(void*, const char* uri, MHD_Connection*) { return new std::string(uri ? uri : ""); }
    static void done(void*, MHD_Connection*, void** reqCls, MHD_RequestTerminationCode) {
        delete static_cast<std::string*>(*reqCls);
        *reqCls = nullptr;
    }
    static MHD_Result answer(void* cls, MHD_Connection* c, const char*, const char*, const char*, const char*, size_t*,
                             void** reqCls) {
        auto* self = static_cast<HttpStub*>(cls);
        auto* raw = static_cast<std::string*>(*reqCls);
        std::string target = raw ? *raw : "";
        size_t q = target.find('?');
        std::string path = target.substr(0, q), query = q == std::string::npos ? "" : target.substr(q + 1);
        StubAnswer a = self->handler_(path, query);
        {
            std::lock_guard<std::mutex> lock(self->mu_);
            self->seen_.push_back(target);
        }
        if (a.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(a.delayMs));
        MHD_Response* r = MHD_create_response_from_buffer(a.body.size(), a.body.data(), MHD_RESPMEM_MUST_COPY);
        MHD_Result ret = MHD_queue_response(c, unsigned(a.status), r);
        MHD_destroy_response(r);
        return ret;
    }
};

HttpStub::HttpStub(std::function<StubAnswer(const std::string&, const std::string&)> handler)
    : handler_(std::move(handler)) {
    daemon_ = MHD_start_daemon(MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_THREAD_PER_CONNECTION, 0, nullptr, nullptr,
                               &HttpStubAccess::answer, this, MHD_OPTION_URI_LOG_CALLBACK, &HttpStubAccess::logUri,
                               nullptr, MHD_OPTION_NOTIFY_COMPLETED, &HttpStubAccess::done, nullptr, MHD_OPTION_END);
    if (daemon_) {
        const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
        port_ = info ? info->port : 0;
    }
}

HttpStub::~HttpStub() {
    if (daemon_) MHD_stop_daemon(daemon_);
}

std::string HttpStub::base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

std::vector<std::string> HttpStub::seen() {
    std::lock_guard<std::mutex> lock(mu_);
    return seen_;
}

}  // namespace qtest
