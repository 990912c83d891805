// Assembly of the server's parts, and their order of shutdown: HTTP first,
// then the writer thread, so no request is running when the store closes.
#include "quindle_server.h"

namespace quindle::server {

QuindleServer::QuindleServer(Settings settings) : settings_(std::move(settings)) {
  if (!settings_.clock) settings_.clock = steadyClock();
}

QuindleServer::~QuindleServer() { stop(); }

void QuindleServer::start() {
  countries_ = std::make_unique<Countries>(Countries::load(settings_.isoCodesPath));
  // Before the database is opened: a second server on it would keep its own
  // ranking in memory and the two would drift apart.
  lock_ = std::make_unique<FileLock>(settings_.dbPath);
  store_ = std::make_unique<SqliteStore>(settings_.dbPath, settings_.sync);
  index_ = std::make_unique<TreapRankIndex>();
  ranking_ = std::make_unique<Ranking>(*store_, *index_, *countries_, settings_.top, settings_.clock);
  ranking_->load();
  ranking_->start();
  const Settings& s = settings_;
  registrations_ = std::make_unique<TokenBucketLimiter>(s.registerBurst, s.registerPerMinute, s.clock);
  addressWrites_ = std::make_unique<TokenBucketLimiter>(s.addressWriteBurst, s.addressWritesPerMinute, s.clock);
  idWrites_ = std::make_unique<TokenBucketLimiter>(s.writeBurst, s.writesPerMinute, s.clock);
  api_ = std::make_unique<Api>(*ranking_, *countries_, Limits{*registrations_, *addressWrites_, *idWrites_}, s.basePath,
                               s.verbose, s.logAddresses);
  http_ = std::make_unique<HttpServer>(settings_, *api_);
  http_->start();
}

void QuindleServer::stop() {
  if (http_) http_->stop();
  // Commits and answers the writes still queued before anything they use goes.
  if (ranking_) ranking_->stop();
  http_.reset();
  api_.reset();
  idWrites_.reset();
  addressWrites_.reset();
  registrations_.reset();
  ranking_.reset();
  index_.reset();
  store_.reset();
  lock_.reset();
}

}  // namespace quindle::server
