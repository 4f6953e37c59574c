// The shop server's HTTP side over arbitrary bytes: each input goes, as it
// is, down one loopback connection to the real server (its Beast parser,
// the target split, the header checks, 100-continue, the lanes and the
// error mapping, over the real shop service on a data folder of its own).
// The input is sent whole; after a short wait for an answer the sending side
// is closed, so that a request cut short is seen as such.
//
// Invariant: no crash and no sanitizer report. The server ends every
// connection within a few seconds. Whatever it sends is HTTP/1.1 answers:
// an optional "100 Continue", then one final status that is no 5xx other
// than 501 (a transfer coding it cannot undo) or 503 (busy); a final answer
// with a Content-Length carries exactly that many bytes, none to a HEAD
// (unless a reset cut the answer short).
#include "fuzz/FuzzSupport.h"

#include "shop/ShopHttpServer.h"
#include "shop/ShopService.h"

#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace velisto;
using namespace velisto::shopserver;

namespace {

struct Server {
    QTemporaryDir root;
    ShopService service{root.filePath(QStringLiteral("data"))};
    std::unique_ptr<ShopHttpServer> http;
    quint16 port = 0;

    Server()
    {
        HttpLimits limits;
        limits.requestDeadline = std::chrono::milliseconds(2000);
        limits.replyDeadline = std::chrono::milliseconds(2000);
        limits.lingerTime = std::chrono::milliseconds(200);
        limits.loopThreads = 1;
        limits.renderThreads = 1;
        limits.cartThreads = 1;
        http = std::make_unique<ShopHttpServer>(service, limits, [](const QString &) {});
        port = http->listen(0);
        fuzz::check(port != 0, "the server listens");
        std::thread([this] { http->run(); }).detach(); // serves to the end of the process
    }
};

int connectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    fuzz::check(fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr *>(&at), sizeof at) == 0,
                "a connection to the server");
    const timeval limit{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    return fd;
}

// Checks one answer from `at` on; returns where the next one would begin.
std::size_t checkAnswer(const std::string &bytes, std::size_t at, bool head, bool *final)
{
    fuzz::check(bytes.compare(at, 9, "HTTP/1.1 ") == 0, "an answer starts with its status line");
    const std::size_t end = bytes.find("\r\n\r\n", at);
    fuzz::check(end != std::string::npos, "an answer has a whole head");
    const int status = std::atoi(bytes.c_str() + at + 9);
    fuzz::check(status >= 100 && status <= 599, "a status of three digits");
    const std::size_t body = end + 4;
    if (status == 100) {
        *final = false;
        return body;
    }
    *final = true;
    fuzz::check(status < 500 || status == 501 || status == 503, "no failure of the server's own");
    std::string lowerHead = bytes.substr(at, end - at);
    for (char &c : lowerHead)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    const std::size_t length = lowerHead.find("\r\ncontent-length: ");
    if (length != std::string::npos) {
        const std::size_t declared = std::strtoull(lowerHead.c_str() + length + 18, nullptr, 10);
        fuzz::check(bytes.size() - body == (head ? 0 : declared), "the body is as long as declared");
    }
    return bytes.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static test::RecordingPlatform &platform = fuzz::setUp();
    (void)platform;
    static Server *server = new Server; // lives to the end of the process

    const int fd = connectTo(server->port);
    std::size_t sent = 0;
    while (sent < size) {
        const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break; // the server has refused and closed
        sent += std::size_t(n);
    }
    pollfd wait{fd, POLLIN, 0};
    ::poll(&wait, 1, 20);
    ::shutdown(fd, SHUT_WR);

    std::string answer;
    char buffer[16384];
    bool reset = false;
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n == 0)
            break;
        if (n < 0) {
            // A reset (the server closed with bytes of ours unread) may cut
            // the answer short; anything else is the time running out.
            fuzz::check(errno == ECONNRESET, "the server ends the connection within seconds");
            reset = true;
            break;
        }
        answer.append(buffer, std::size_t(n));
    }
    ::close(fd);
    if (reset)
        return 0;

    const bool head = size >= 5 && std::string(reinterpret_cast<const char *>(data), 5) == "HEAD ";
    bool final = false;
    for (std::size_t at = 0; at < answer.size() && !final;)
        at = checkAnswer(answer, at, head, &final);
    return 0;
}
