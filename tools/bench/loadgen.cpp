// A load client that treats every server alike: one new TCP connection per request, the request
// sent in one write, the answer read until the server closes, then the socket closed.
//
//   loadgen [--host ADDRESS] [--per-address N] PORT THREADS SECONDS REQUEST_FILE [STATUS]
//
// ADDRESS is the server's IPv4 address (default 127.0.0.1). With --per-address, the threads go
// in groups of N to ADDRESS, ADDRESS + 1, and so on: bench.py and sweep.py give each of those
// loopback addresses a local route with itself as the source, so that every group of clients
// connects from an address of its own, as peers do.
// REQUEST_FILE holds one or more requests separated by NUL bytes. With one request every
// connection sends it; with several, each is sent exactly once (for requests that must not be
// replayed) and the run ends early when they are used up. An answer counts as good when its status
// is STATUS (default 200). Prints one line of key=value figures.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Result {
  long ok = 0;
  long failed = 0;
  std::vector<double> latency_us;
};

bool one_request(const sockaddr_in& addr, const std::string& req, std::string& buf, const std::string& want) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  bool good = false;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
    size_t sent = 0;
    while (sent < req.size()) {
      ssize_t n = ::send(fd, req.data() + sent, req.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    buf.clear();
    char chunk[16384];
    for (;;) {
      ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      buf.append(chunk, static_cast<size_t>(n));
    }
    // "HTTP/1.x 200 "
    good = sent == req.size() && buf.size() > 12 && buf.compare(0, 5, "HTTP/") == 0 &&
           buf.compare(8, want.size(), want) == 0;
  }
  ::close(fd);
  return good;
}

}  // namespace

int main(int argc, char** argv) {
  const char* host = "127.0.0.1";
  int per_address = 0;
  while (argc > 2 && (std::strcmp(argv[1], "--host") == 0 || std::strcmp(argv[1], "--per-address") == 0)) {
    if (std::strcmp(argv[1], "--host") == 0) {
      host = argv[2];
    } else {
      per_address = std::max(1, std::atoi(argv[2]));
    }
    argc -= 2;
    argv += 2;
  }
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr,
                 "usage: loadgen [--host ADDRESS] [--per-address N] PORT THREADS SECONDS REQUEST_FILE [STATUS]\n");
    return 2;
  }
  const int port = std::atoi(argv[1]);
  const int threads = std::max(1, std::atoi(argv[2]));
  const double seconds = std::atof(argv[3]);
  std::ifstream in(argv[4], std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> requests;
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    if (end > start) requests.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  if (requests.empty()) {
    std::fprintf(stderr, "no requests in %s\n", argv[4]);
    return 2;
  }
  const bool once_each = requests.size() > 1;
  const std::string want = " " + std::string(argc == 6 ? argv[5] : "200") + " ";

  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (::inet_pton(AF_INET, host, &addr.sin_addr) != 1) {
    std::fprintf(stderr, "not an IPv4 address: %s\n", host);
    return 2;
  }

  std::atomic<size_t> next{0};
  std::vector<Result> results(static_cast<size_t>(threads));
  const auto t0 = Clock::now();
  const auto deadline = t0 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      sockaddr_in target = addr;
      if (per_address > 0) target.sin_addr.s_addr = htonl(ntohl(addr.sin_addr.s_addr) + t / per_address);
      Result& r = results[static_cast<size_t>(t)];
      r.latency_us.reserve(1 << 16);
      std::string buf;
      buf.reserve(1024);
      while (Clock::now() < deadline) {
        const std::string* req = &requests[0];
        if (once_each) {
          size_t i = next.fetch_add(1);
          if (i >= requests.size()) break;
          req = &requests[i];
        }
        const auto a = Clock::now();
        bool good = one_request(target, *req, buf, want);
        const auto b = Clock::now();
        if (good) {
          ++r.ok;
          r.latency_us.push_back(std::chrono::duration<double, std::micro>(b - a).count());
        } else {
          ++r.failed;
        }
      }
    });
  }
  for (auto& th : pool) th.join();
  const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();

  long ok = 0, failed = 0;
  std::vector<double> lat;
  for (auto& r : results) {
    ok += r.ok;
    failed += r.failed;
    lat.insert(lat.end(), r.latency_us.begin(), r.latency_us.end());
  }
  std::sort(lat.begin(), lat.end());
  double mean = 0;
  for (double v : lat) mean += v;
  mean = lat.empty() ? 0 : mean / static_cast<double>(lat.size());
  auto pct = [&](double p) {
    return lat.empty() ? 0.0 : lat[std::min(lat.size() - 1, static_cast<size_t>(p * static_cast<double>(lat.size())))];
  };
  std::printf("ok=%ld failed=%ld seconds=%.3f rps=%.1f mean_us=%.1f p50_us=%.1f p99_us=%.1f\n", ok, failed, elapsed,
              static_cast<double>(ok) / elapsed, mean, pct(0.50), pct(0.99));
  return 0;
}
