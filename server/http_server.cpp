// libmicrohttpd glue. The query is taken from the raw request line (the URI
// log callback sees it before libmicrohttpd unescapes anything), so values are
// decoded exactly once, by our own rules.
#include "http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <future>
#include <stdexcept>

#include "log.h"
#include "rate_limiter.h"

namespace quindle::server {
namespace {

struct RequestState {
  std::string rawUri;
  bool headersSeen = false;
};

void* onUri(void*, const char* uri, MHD_Connection*) { return new RequestState{uri ? uri : ""}; }

void onCompleted(void*, MHD_Connection*, void** reqCls, MHD_RequestTerminationCode) {
  delete static_cast<RequestState*>(*reqCls);
  *reqCls = nullptr;
}

void onMhdLog(void* cls, const char* fmt, va_list ap) {
  // Once serving, libmicrohttpd's messages are connection-level noise (limits
  // hit by a flood, clients that hang up): only shown when asked for.
  auto* gate = static_cast<HttpServer::LogGate*>(cls);
  if (gate->started.load() && !gate->verbose) return;
  char text[512];
  std::vsnprintf(text, sizeof text, fmt, ap);
  size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == '\n') text[--n] = '\0';
  logLine("http: %s", text);
}

MHD_Result onRequest(void* cls, MHD_Connection* connection, const char* url, const char* method, const char*,
                     const char*, size_t* uploadSize, void** reqCls) {
  auto* api = static_cast<Api*>(cls);
  auto* state = static_cast<RequestState*>(*reqCls);

  Request req;
  req.method = method;
  req.rawUri = state ? std::string_view(state->rawUri) : std::string_view(url);
  const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  req.client = clientKey(info ? info->client_addr : nullptr);
  const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
  const char* chunked = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING);
  req.hasBody = chunked != nullptr || (length != nullptr && std::strcmp(length, "0") != 0);

  // A request with a body is refused at once, before the body is read, and
  // its connection closed. Any other is answered on the second call: a
  // response queued while libmicrohttpd still waits for the end of the
  // request would make it close the connection, losing keep-alive.
  if (state && !req.hasBody) {
    if (!state->headersSeen) {
      state->headersSeen = true;
      return MHD_YES;
    }
    if (*uploadSize != 0) {
      *uploadSize = 0;
      return MHD_YES;
    }
  }
  std::promise<Response> answer;
  api->handle(req, [&answer](Response r) { answer.set_value(std::move(r)); });
  Response res = answer.get_future().get();
  std::string_view body = res.content();
  MHD_Response* response =
      MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
  if (!response) return MHD_NO;
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, res.contentType.c_str());
  MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
  MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
  for (const auto& [k, v] : res.headers) MHD_add_response_header(response, k.c_str(), v.c_str());
  if (req.hasBody) MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
  MHD_Result r = MHD_queue_response(connection, static_cast<unsigned>(res.status), response);
  MHD_destroy_response(response);
  return r;
}

// Binds the socket ourselves so that a busy port or a bad address gets a
// plain error message rather than libmicrohttpd's generic failure.
int listenSocket(const std::string& host, uint16_t port, bool& v6) {
  sockaddr_storage ss{};
  socklen_t len;
  auto* in4 = reinterpret_cast<sockaddr_in*>(&ss);
  auto* in6 = reinterpret_cast<sockaddr_in6*>(&ss);
  if (inet_pton(AF_INET, host.c_str(), &in4->sin_addr) == 1) {
    in4->sin_family = AF_INET;
    in4->sin_port = htons(port);
    len = sizeof *in4;
    v6 = false;
  } else if (inet_pton(AF_INET6, host.c_str(), &in6->sin6_addr) == 1) {
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(port);
    len = sizeof *in6;
    v6 = true;
  } else {
    throw std::runtime_error("not an IP address: " + host);
  }
  int fd = socket(ss.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (v6) setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
  if (bind(fd, reinterpret_cast<sockaddr*>(&ss), len) != 0 || listen(fd, 1024) != 0) {
    int e = errno;
    close(fd);
    throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port) + ": " + std::strerror(e));
  }
  return fd;
}

uint16_t boundPort(int fd) {
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return 0;
  if (ss.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
  return ntohs(reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port);
}

}  // namespace

HttpServer::HttpServer(const Settings& settings, Api& api) : settings_(settings), api_(api) {
  gate_.verbose = settings.verbose;
}

HttpServer::~HttpServer() { stop(); }

void HttpServer::start() {
  bool v6 = false;
  int fd = listenSocket(settings_.host, settings_.port, v6);
  port_ = boundPort(fd);
  unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_ERROR_LOG;
  if (v6) flags |= MHD_USE_IPv6;
  // Each worker thread gets its share of the connection limit.
  unsigned connections = std::max(settings_.maxConnections, settings_.threads);
  daemon_ = MHD_start_daemon(
      flags, 0, nullptr, nullptr, &onRequest, &api_, MHD_OPTION_EXTERNAL_LOGGER, &onMhdLog, &gate_,
      MHD_OPTION_LISTEN_SOCKET, fd, MHD_OPTION_THREAD_POOL_SIZE, settings_.threads, MHD_OPTION_CONNECTION_LIMIT,
      connections, MHD_OPTION_PER_IP_CONNECTION_LIMIT, settings_.maxConnectionsPerIp, MHD_OPTION_CONNECTION_TIMEOUT,
      settings_.connectionTimeout, MHD_OPTION_CONNECTION_MEMORY_LIMIT, settings_.connectionMemory,
      MHD_OPTION_URI_LOG_CALLBACK, &onUri, nullptr, MHD_OPTION_NOTIFY_COMPLETED, &onCompleted, nullptr, MHD_OPTION_END);
  if (!daemon_) {
    close(fd);
    throw std::runtime_error("the HTTP server did not start");
  }
  gate_.started = true;
}

void HttpServer::stop() {
  if (!daemon_) return;
  // Joins the worker threads, so a request being handled finishes first; its
  // write, if any, was committed before its answer was queued.
  MHD_stop_daemon(daemon_);
  daemon_ = nullptr;
  gate_.started = false;
}

}  // namespace quindle::server
