// velisto-shop-load: a bounded load run against velisto-shop on this machine.
// A number of clients ask for one target again and again, each on a new
// connection, until the time or the request count is used up; the run then
// prints requests per second and the latency percentiles, in all and for
// each status of the answers, and the server's resident memory before and
// after when its process id is given.
//
//     velisto-shop-load --port N [--target /upload/inzai2.php] [--clients 50]
//                       [--seconds 10] [--requests 100000] [--pid PID]
//
// It only ever connects to 127.0.0.1.
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

long residentKb(long pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// One exchange on a new connection: the status of a whole answer (read to
// the close), 0 for none.
int exchange(asio::io_context &io, unsigned short port, const std::string &request)
{
    boost::system::error_code ec;
    tcp::socket socket(io);
    socket.connect(tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port), ec);
    if (ec)
        return 0;
    asio::write(socket, asio::buffer(request), ec);
    if (ec)
        return 0;
    std::string answer;
    char buffer[16384];
    for (;;) {
        const std::size_t n = socket.read_some(asio::buffer(buffer), ec);
        answer.append(buffer, n);
        if (ec)
            break;
    }
    if (ec != asio::error::eof || answer.rfind("HTTP/1.1 ", 0) != 0 || answer.size() < 12
        || answer.find("\r\n\r\n") == std::string::npos)
        return 0;
    return std::atoi(answer.substr(9, 3).c_str());
}

double percentile(const std::vector<double> &sorted, double p)
{
    if (sorted.empty())
        return 0;
    const std::size_t i = std::min(sorted.size() - 1, std::size_t(p * double(sorted.size() - 1) + 0.5));
    return sorted[i];
}

} // namespace

int main(int argc, char **argv)
{
    unsigned short port = 0;
    std::string target = "/upload/inzai2.php";
    int clients = 50;
    double seconds = 10;
    long maxRequests = 100000;
    long pid = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i], value = argv[i + 1];
        if (key == "--port")
            port = static_cast<unsigned short>(std::stoi(value));
        else if (key == "--target")
            target = value;
        else if (key == "--clients")
            clients = std::clamp(std::stoi(value), 1, 1000);
        else if (key == "--seconds")
            seconds = std::clamp(std::stod(value), 0.1, 600.0);
        else if (key == "--requests")
            maxRequests = std::clamp(std::stol(value), 1L, 10000000L);
        else if (key == "--pid")
            pid = std::stol(value);
    }
    if (port == 0) {
        std::fprintf(stderr, "velisto-shop-load --port N [--target T] [--clients C] [--seconds S] "
                             "[--requests R] [--pid PID]\n");
        return 2;
    }
    const std::string request =
        "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    const long rssBefore = pid > 0 ? residentKb(pid) : -1;

    std::atomic<long> issued{0}, failed{0};
    std::mutex lock;
    std::vector<double> latenciesMs;
    std::map<int, std::vector<double>> byStatus; // status (0: no answer), latencies
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&] {
            asio::io_context io;
            std::vector<double> mine;
            std::map<int, std::vector<double>> mineByStatus;
            while (Clock::now() < end && issued.fetch_add(1) < maxRequests) {
                const auto t0 = Clock::now();
                const int status = exchange(io, port, request);
                if (status != 200)
                    ++failed;
                mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                mineByStatus[status].push_back(mine.back());
            }
            const std::lock_guard<std::mutex> guard(lock);
            latenciesMs.insert(latenciesMs.end(), mine.begin(), mine.end());
            for (const auto &[status, ms] : mineByStatus)
                byStatus[status].insert(byStatus[status].end(), ms.begin(), ms.end());
        });
    for (std::thread &t : threads)
        t.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    std::sort(latenciesMs.begin(), latenciesMs.end());
    const long rssAfter = pid > 0 ? residentKb(pid) : -1;

    std::printf("target %s, %d clients, %.1f s: %zu requests, %ld failed, %.0f per second\n", target.c_str(),
                clients, elapsed, latenciesMs.size(), failed.load(), double(latenciesMs.size()) / elapsed);
    std::printf("latency ms: p50 %.2f, p99 %.2f, max %.2f\n", percentile(latenciesMs, 0.50),
                percentile(latenciesMs, 0.99), latenciesMs.empty() ? 0.0 : latenciesMs.back());
    // Each status on a line of its own: the pictures and the busy answers
    // of a picture load, say.
    for (auto &[status, ms] : byStatus) {
        std::sort(ms.begin(), ms.end());
        std::printf("status %s: %zu answers, %.0f per second, p50 %.2f ms, p99 %.2f ms\n",
                    status == 0 ? "none" : std::to_string(status).c_str(), ms.size(), double(ms.size()) / elapsed,
                    percentile(ms, 0.50), percentile(ms, 0.99));
    }
    if (pid > 0)
        std::printf("server resident memory: %ld kB before, %ld kB after\n", rssBefore, rssAfter);
    return failed.load() == 0 ? 0 : 1;
}
