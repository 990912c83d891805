// Assembly of the server's parts, and their order of shutdown: HTTP first, so
// no request is running when the store closes.
#include "quindle_server.h"

namespace quindle::server {

QuindleServer::QuindleServer(Settings settings) : settings_(std::move(settings)) {
  if (!settings_.clock) settings_.clock = steadyClock();
}

QuindleServer::~QuindleServer() { stop(); }

void QuindleServer::start() {
  countries_ = std::make_unique<Countries>(Countries::load(settings_.isoCodesPath));
  store_ = std::make_unique<SqliteStore>(settings_.dbPath, settings_.sync);
  ranking_ = std::make_unique<Ranking>(*store_, *countries_, settings_.top);
  ranking_->load();
  limiter_ = std::make_unique<RateLimiter>(settings_.registerBurst, settings_.registerPerMinute, settings_.clock);
  api_ = std::make_unique<Api>(*ranking_, *countries_, *limiter_, settings_.basePath, settings_.verbose);
  http_ = std::make_unique<HttpServer>(settings_, *api_);
  http_->start();
}

void QuindleServer::stop() {
  if (http_) http_->stop();
  http_.reset();
  api_.reset();
  limiter_.reset();
  ranking_.reset();
  store_.reset();
}

}  // namespace quindle::server
