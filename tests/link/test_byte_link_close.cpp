// A link closed right after a write lets the written bytes go first, over
// a device that is slow to take them: a pseudo-terminal for the serial
// link, a local socket with a small buffer for the Bluetooth link's socket
// (RFCOMM cannot be opened here). The far end is read a little at a time
// on a thread of its own, as a slow machine reads its line.
#include "link/BluetoothLink.h"
#include "link/SerialLink.h"
#include "tests/link/LinkFixtures.h"

#include <QBluetoothSocket>
#include <QElapsedTimer>
#include <atomic>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <utility>

using namespace velisto;
using namespace velisto::link;

namespace {

// The far end of a link: reads at most 64 bytes a millisecond.
class SlowDevice {
public:
    explicit SlowDevice(int fd) : fd_(fd)
    {
        reader_ = std::thread([this] {
            char buf[64];
            while (!stop_) {
                pollfd p{fd_, POLLIN, 0};
                if (::poll(&p, 1, 5) > 0 && (p.revents & POLLIN)) {
                    const ssize_t n = ::read(fd_, buf, sizeof buf);
                    if (n > 0) {
                        std::lock_guard<std::mutex> lock(mutex_);
                        got_.append(buf, n);
                    }
                }
                ::usleep(1000); // the device's own pace
            }
        });
    }
    ~SlowDevice()
    {
        stop_ = true;
        reader_.join();
        ::close(fd_);
    }
    QByteArray got() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return got_;
    }

private:
    int fd_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    QByteArray got_;
    std::thread reader_;
};

struct Opened {
    std::unique_ptr<ByteLink> link;
    int farEnd = -1;
    int keep = -1; // a descriptor kept open beside the link (the pty's own end)
};

Opened serialOverPty()
{
    Opened o;
    o.farEnd = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (o.farEnd < 0 || ::grantpt(o.farEnd) != 0 || ::unlockpt(o.farEnd) != 0)
        return o;
    const QString path = QString::fromLocal8Bit(::ptsname(o.farEnd));
    // The device side stays open beside the link, raw, as a machine's does.
    o.keep = ::open(::ptsname(o.farEnd), O_RDWR | O_NOCTTY);
    termios t{};
    ::tcgetattr(o.keep, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(o.keep, TCSANOW, &t);
    o.link = std::make_unique<SerialLink>(path);
    return o;
}

Opened bluetoothOverLocalSocket()
{
    Opened o;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
        return o;
    const int small = 4096;
    ::setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    ::setsockopt(ends[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    auto *socket = new QBluetoothSocket(QBluetoothServiceInfo::RfcommProtocol);
    if (!socket->setSocketDescriptor(ends[0], QBluetoothServiceInfo::RfcommProtocol)) {
        delete socket;
        ::close(ends[0]);
        ::close(ends[1]);
        return o;
    }
    o.link = std::make_unique<BluetoothLink>(socket, QStringLiteral("00:11:22:33:44:02"));
    o.farEnd = ends[1];
    return o;
}

struct CloseCase {
    const char *name;
    Opened (*open)();
};

struct CloseAfterWrite : ::testing::TestWithParam<CloseCase> {};

QByteArray manyLines()
{
    // Lines and a reset byte, more than the device's buffers hold (about
    // 13 kB in a pseudo-terminal, some 8 kB in the socket): half a second
    // at the slow device's pace, within the drain's bound.
    QByteArray sent;
    for (int i = 0; i < 2000; ++i)
        sent += "G01 X" + QByteArray::number(i) + " Y" + QByteArray::number(i % 7) + "\r";
    return sent + '\x18';
}

// The far end has seen the link's end close.
bool hungUp(int farEnd)
{
    pollfd p{farEnd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLHUP);
}

} // namespace

TEST_P(CloseAfterWrite, LetsTheWrittenBytesGoFirst)
{
    test::ensureGuiApp();
    Opened o = GetParam().open();
    ASSERT_TRUE(o.link && o.link->isOpen());
    SlowDevice device(o.farEnd);
    const QByteArray sent = manyLines();
    o.link->send(sent);
    o.link->close();
    o.link.reset();
    EXPECT_TRUE(test::waitUntil([&] { return device.got().size() >= sent.size(); }, 5000))
        << device.got().size() << " of " << sent.size();
    EXPECT_EQ(device.got(), sent);
    if (o.keep >= 0)
        ::close(o.keep);
}

// A device that takes nothing holds the close no longer than the bound:
// the link's end closes, and the caller is not kept past it.
TEST_P(CloseAfterWrite, GivesUpOnADeviceThatTakesNothing)
{
    test::ensureGuiApp();
    Opened o = GetParam().open();
    ASSERT_TRUE(o.link && o.link->isOpen());
    if (o.keep >= 0)
        ::close(std::exchange(o.keep, -1)); // the link's end is then the only one
    o.link->send(manyLines());
    QElapsedTimer held;
    held.start();
    o.link->close();
    o.link.reset();
    EXPECT_LE(held.elapsed(), ByteLink::kCloseDrainMs + 500);
    EXPECT_TRUE(test::waitUntil([&] { return hungUp(o.farEnd); }, ByteLink::kCloseDrainMs + 3000));
    ::close(o.farEnd);
}

INSTANTIATE_TEST_SUITE_P(ByteLink, CloseAfterWrite,
                         ::testing::Values(CloseCase{"Serial", &serialOverPty},
                                           CloseCase{"Bluetooth", &bluetoothOverLocalSocket}),
                         [](const auto &i) { return std::string(i.param.name); });
