// The feeds of the update benchmark, served on 127.0.0.1 with an ETag each (a
// request that carries it is answered 304). With nginx installed they are
// static files served by nginx (four worker processes, a configuration and
// prefix in a temporary folder, no access log), so that the server is not what
// is measured; otherwise by an in-process cpp-httplib server.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// Builds one RSS document per feed, numbered from 0, and keeps a local server running for as long
// as the farm object lives. MakeFeedFarm picks the implementation, and callers work through the
// FeedFarm interface: they ask for the URL of a feed number and fetch it from another process or
// by any HTTP client. Both constructors prepare the feeds first, then start the server and wait
// until it is up, so a finished farm can be fetched from at once. Destroying the farm stops the
// server; the nginx folder is only handed to RemovedAtExit, which deletes it when the program
// ends.
extern char** environ;

namespace lanternix::bench {

namespace fs = std::filesystem;

// The text depends on the two arguments alone, so repeated runs serve identical bytes. Feed and
// item numbers go into the links: item 3 of feed 7 ends in /7/content_3.htm, so no two items of a
// farm share a link. With items at 0 the result is still a complete channel, without items.
inline std::string FarmFeed(int feed, int items) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\"><channel>"
      "<title>新闻频道 " +
      std::to_string(feed) +
      "</title><link>http://news.example.cn/</link>"
      "<description>每日要闻</description>";
  for (int i = 0; i < items; ++i) {
    const std::string n = std::to_string(i);
    text += "<item><title>第" + n +
            "条：国务院常务会议部署进一步促进消费的措施</title>"
            "<link>http://news.example.cn/" +
            std::to_string(feed) + "/content_" + n +
            ".htm</link>"
            "<description>新华网北京电 会议指出，消费是经济增长的重要引擎。会议要求各地区各部门"
            "抓好落实。</description><author>新华社</author><category>国内</category>"
            "<pubDate>Wed, 01 Jun 2005 12:30:00 +0800</pubDate></item>";
  }
  return text + "</channel></rss>\n";
}

// Folders removed when the program ends, not at once: deleting many files
// just before a measured run makes its new files dearer (see cli_update_bench.cpp).
// LANTERNIX_BENCH_KEEP_FILES=1 leaves them, for runs of two builds in a row:
// the second would otherwise pay for the first's deletions.
class FoldersRemovedAtExit {
 public:
  ~FoldersRemovedAtExit() {
    // Only the exact value 1 keeps the folders; any other value, or none, removes them.
    if (const char* keep = std::getenv("LANTERNIX_BENCH_KEEP_FILES"); keep && std::string_view(keep) == "1") return;
    // The error_code overload keeps a folder that can't be deleted from throwing out of a
    // destructor, which would terminate the program.
    std::error_code ignored;
    for (const fs::path& folder : folders_) fs::remove_all(folder, ignored);
  }
  void Add(fs::path folder) { folders_.push_back(std::move(folder)); }

 private:
  std::vector<fs::path> folders_;
};

// Built on the first call and destroyed at normal exit, which is when the deletions happen. Being
// inline, it is one object for all source files that include this header.
inline FoldersRemovedAtExit& RemovedAtExit() {
  static FoldersRemovedAtExit folders;
  return folders;
}

inline std::string NginxProgram() {
  // Tries fixed paths in order, without consulting PATH; the first executable one wins. An empty
  // result means none was found.
  for (const char* candidate : {"/usr/sbin/nginx", "/usr/local/sbin/nginx", "/usr/bin/nginx"})
    if (::access(candidate, X_OK) == 0) return candidate;
  return {};
}

class FeedFarm {
 public:
  // Virtual because MakeFeedFarm hands farms out as pointers to this base, and the derived
  // destructors stop the servers.
  virtual ~FeedFarm() = default;
  virtual std::string Url(int feed) const = 0;
  virtual const char* server() const = 0;
  int count() const { return count_; }

 protected:
  explicit FeedFarm(int count) : count_(count) {}

 private:
  int count_;
};

// cpp-httplib in this process.
class HttplibFarm : public FeedFarm {
 public:
  HttplibFarm(int feeds, int items) : FeedFarm(feeds) {
    // Filled before the server thread starts and not changed afterwards, so request handlers can
    // read it without a lock.
    for (int i = 0; i < feeds; ++i) bodies_.push_back(FarmFeed(i, items));
    server_.Get("/feed/(\\d+)", [this](const httplib::Request& request, httplib::Response& response) {
      const std::size_t index = std::stoul(request.matches[1]);
      if (index >= bodies_.size()) {
        response.status = 404;
        return;
      }
      // The tag is the feed number in quotes, so feed 7 carries "7". It can stay constant because
      // a body never changes during the farm's life.
      const std::string etag = "\"" + std::to_string(index) + "\"";
      const std::string condition = request.get_header_value("If-None-Match");
      // The star matches every existing feed, which is what the conditional curl run sends.
      // Unknown numbers have already been answered with 404 above.
      if (condition == etag || condition == "*") {
        response.status = 304;
        return;
      }
      response.set_header("ETag", etag);
      response.set_content(bodies_[index], "application/rss+xml");
    });
    // Headers and body leave in separate writes: without this, Nagle and delayed
    // acknowledgements add tens of milliseconds to every answer.
    server_.set_tcp_nodelay(true);
    port_ = server_.bind_to_any_port("127.0.0.1");
    // The port is bound before the thread starts, so port_ is known by now and the thread only has
    // to accept. The loop below holds the constructor back until the server reports that it is
    // running.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~HttplibFarm() override {
    // Stopping makes listen_after_bind return; without it the join would wait forever.
    server_.stop();
    thread_.join();
  }
  std::string Url(int feed) const override {
    return "http://127.0.0.1:" + std::to_string(port_) + "/feed/" + std::to_string(feed);
  }
  const char* server() const override { return "cpp-httplib"; }

 private:
  std::vector<std::string> bodies_;
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

// nginx run by us in the foreground, from a temporary folder; never the
// system's service.
class NginxFarm : public FeedFarm {
 public:
  NginxFarm(const std::string& nginx, int feeds, int items) : FeedFarm(feeds) {
    std::string pattern = (fs::temp_directory_path() / "lanternix-nginx-farm-XXXXXX").string();
    // mkdtemp replaces the X's in place and creates the folder for its owner only, hence the chmod
    // below.
    if (!mkdtemp(pattern.data())) std::abort();
    root_ = pattern;
    // The worker processes may run as another user: they read the feeds only.
    ::chmod(root_.c_str(), 0755);
    fs::create_directories(root_ / "www" / "feed");
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete before nginx starts.
    for (int i = 0; i < feeds; ++i) std::ofstream(root_ / "www" / "feed" / std::to_string(i)) << FarmFeed(i, items);
    // The port FreePort found is released before nginx binds it, so another process may take it in
    // between. A failed attempt leaves pid_ at -1, and the next one asks for a new port.
    for (int attempt = 0; attempt < 5 && pid_ <= 0; ++attempt) StartOn(nginx, FreePort());
    if (pid_ <= 0) std::abort();
  }
  ~NginxFarm() override {
    ::kill(pid_, SIGQUIT);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // Handed over only after waitpid, when the nginx master has ended.
    RemovedAtExit().Add(root_);
  }
  std::string Url(int feed) const override {
    return "http://127.0.0.1:" + std::to_string(port_) + "/feed/" + std::to_string(feed);
  }
  const char* server() const override { return "nginx"; }

 private:
  // Binding to port 0, left so by the zeroed address, makes the kernel choose a free port, which
  // getsockname then reads back. Returns 0 on failure, which StartOn treats as a failed attempt.
  static int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
      port = ntohs(address.sin_port);
    ::close(fd);
    return port;
  }

  // A completed connect is enough; no request is sent.
  static bool Answers(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
  }

  // Sets pid_ and port_ together, and only once the port answers; on every other path both stay as
  // they were.
  void StartOn(const std::string& nginx, int port) {
    if (port <= 0) return;
    const std::string r = root_.string();
    // "daemon off" keeps the master as our direct child, so that its pid can be signalled and
    // waited for. The temp paths lie in our folder because the built-in ones may not be writable
    // for an ordinary user. The feed files have no extension, so default_type gives them their
    // content type.
    std::ofstream(root_ / "nginx.conf") << "worker_processes 4;\n"
                                           "daemon off;\n"
                                           "master_process on;\n"
                                           "pid "
                                        << r
                                        << "/nginx.pid;\n"
                                           "error_log "
                                        << r
                                        << "/error.log warn;\n"
                                           "events { worker_connections 1024; }\n"
                                           "http {\n"
                                           "  access_log off;\n"
                                           "  default_type application/rss+xml;\n"
                                           "  sendfile on;\n"
                                           "  tcp_nodelay on;\n"
                                           "  keepalive_requests 100000;\n"
                                           "  client_body_temp_path "
                                        << r
                                        << "/tmp-body;\n"
                                           "  proxy_temp_path "
                                        << r
                                        << "/tmp-proxy;\n"
                                           "  fastcgi_temp_path "
                                        << r
                                        << "/tmp-fastcgi;\n"
                                           "  uwsgi_temp_path "
                                        << r
                                        << "/tmp-uwsgi;\n"
                                           "  scgi_temp_path "
                                        << r
                                        << "/tmp-scgi;\n"
                                           "  server {\n"
                                           "    listen 127.0.0.1:"
                                        << port
                                        << ";\n"
                                           "    root "
                                        << r
                                        << "/www;\n"
                                           "  }\n"
                                           "}\n";
    const std::string conf = r + "/nginx.conf", log = r + "/error.log";
    std::vector<std::string> argv = {nginx, "-p", r + "/", "-c", conf, "-e", log};
    std::vector<char*> args;
    // These pointers lead into argv's strings, so argv must stay unchanged until the spawn.
    for (auto& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, nginx.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return;
    // Polls up to 500 times with 10 ms pauses, about five seconds; after that the child is killed
    // and reaped.
    for (int waited = 0; waited < 500; ++waited) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) return;  // it ended: the port was taken
      if (Answers(port)) {
        pid_ = pid;
        port_ = port;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }

  fs::path root_;
  // Stays -1 until a start succeeds. Signalling -1 would reach every process the user may signal,
  // so the constructor aborts rather than leave the destructor such a value.
  pid_t pid_ = -1;
  int port_ = 0;
};

// nginx when it is installed, else cpp-httplib.
inline std::unique_ptr<FeedFarm> MakeFeedFarm(int feeds, int items) {
  const std::string nginx = NginxProgram();
  if (!nginx.empty()) return std::make_unique<NginxFarm>(nginx, feeds, items);
  return std::make_unique<HttplibFarm>(feeds, items);
}

}  // namespace lanternix::bench
