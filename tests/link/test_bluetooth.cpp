// Bluetooth against a BlueZ on a bus of the test's own: the device search
// over D-Bus, and the connect, which this machine cannot complete (no
// RFCOMM sockets here) and which must end in a clear message from the
// socket's own events, never from a wait of its own.
#include "link/BluetoothLink.h"
#include "link/EngraverDevices.h"
#include "link/EngraverSession.h"
#include "tests/link/BlueZMock.h"
#include "tests/link/LinkFixtures.h"
#include "tests/support/RecordingPlatform.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

using namespace velisto;
using namespace velisto::link;
using velisto::test::BlueZMock;

namespace {

const QString kPc = QStringLiteral("velisto-pc");
const QString kFirst = QStringLiteral("00:11:22:33:44:02");
const QString kSecond = QStringLiteral("00:11:22:33:44:01");
const QString kHeadset = QStringLiteral("00:11:22:33:44:03");

struct BlueZ : ::testing::Test {
    QTemporaryDir settingsDir;
    test::RecordingPlatform platform;
    std::optional<BlueZMock> bluez;

    BlueZ()
    {
        const QString busFailure = test::usePrivateSystemBus();
        EXPECT_TRUE(busFailure.isEmpty()) << busFailure.toStdString();
        // No serial device named: the search goes to BlueZ.
        qunsetenv(kEngraverDeviceVariable);
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
        QCoreApplication::setOrganizationName(QStringLiteral("velisto-test"));
        QCoreApplication::setApplicationName(QStringLiteral("test_bluetooth"));
    }
    // bluetoothd comes up (the mock, with nothing in it yet).
    void startBlueZ()
    {
        bluez.emplace();
        ASSERT_TRUE(bluez->ready()) << bluez->failure().toStdString();
    }
    // One adapter with the engraver paired at kFirst.
    void startWithPairedEngraver()
    {
        ASSERT_NO_FATAL_FAILURE(startBlueZ());
        ASSERT_EQ(bluez->addAdapter(QStringLiteral("hci0"), kPc), QString());
        ASSERT_EQ(bluez->addDevice(QStringLiteral("hci0"), kFirst, QStringLiteral("彫刻機")), QString());
        ASSERT_EQ(bluez->pairDevice(QStringLiteral("hci0"), kFirst), QString());
    }
    // A session on the real device search and link, with short waits of its own.
    void useRealDevices(EngraverSession &s)
    {
        s.calibrationMs = 20;
        s.settleMs = 0;
        s.drainSilenceMs = 30;
        s.FormCreate(300);
    }
};

struct SearchCase {
    const char *what;
    bool bluetoothd;
    std::function<void(BlueZMock &)> feed; // what BlueZ knows
    bool adapterOn;
    QString adapterName;
    QStringList devices; // "name address", in the list's order
    QString unavailable; // part of the reason there is none ("" for none)
};

TEST_F(BlueZ, DeviceSearchReadsWhatBlueZKnows)
{
    const auto adapter = [](BlueZMock &b) { EXPECT_EQ(b.addAdapter(QStringLiteral("hci0"), kPc), QString()); };
    const auto paired = [](BlueZMock &b, const char *adapter, const QString &address, const char *name) {
        EXPECT_EQ(b.addDevice(QLatin1String(adapter), address, QString::fromUtf8(name)), QString());
        EXPECT_EQ(b.pairDevice(QLatin1String(adapter), address), QString());
    };
    const std::vector<SearchCase> cases = {
        {"paired devices in BlueZ's order, an unpaired one left out", true,
         [&](BlueZMock &b) {
             adapter(b);
             paired(b, "hci0", kFirst, "彫刻機A");
             EXPECT_EQ(b.addDevice(QStringLiteral("hci0"), kHeadset, QStringLiteral("ヘッドホン")), QString());
             paired(b, "hci0", kSecond, "彫刻機B");
         },
         true, kPc, {"彫刻機A " + kFirst, "彫刻機B " + kSecond}, QString()},
        {"a second adapter's devices are not the first one's", true,
         [&](BlueZMock &b) {
             adapter(b);
             paired(b, "hci0", kFirst, "彫刻機A");
             EXPECT_EQ(b.addAdapter(QStringLiteral("hci1"), QStringLiteral("dongle")), QString());
             paired(b, "hci1", kSecond, "彫刻機B");
         },
         true, kPc, {"彫刻機A " + kFirst}, QString()},
        {"paired, none of them", true,
         [&](BlueZMock &b) {
             adapter(b);
             EXPECT_EQ(b.addDevice(QStringLiteral("hci0"), kHeadset, QStringLiteral("ヘッドホン")), QString());
         },
         true, kPc, {}, QString()},
        {"an adapter that is off lists nothing", true,
         [&](BlueZMock &b) {
             adapter(b);
             paired(b, "hci0", kFirst, "彫刻機A");
             EXPECT_EQ(b.powerAdapter(QStringLiteral("hci0"), false), QString());
         },
         false, kPc, {}, QString()},
        {"no adapter", true, [](BlueZMock &) {}, false, QString(), {}, QStringLiteral("Bluetooth アダプタが見つかりません")},
        {"no bluetoothd", false, nullptr, false, QString(), {}, QStringLiteral("BlueZ（bluetoothd）が応答しません")},
    };
    for (const SearchCase &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.bluetoothd) {
            ASSERT_NO_FATAL_FAILURE(startBlueZ());
            c.feed(*bluez);
        }
        const DeviceSearch found = searchDevices();
        bluez.reset();
        EXPECT_EQ(found.adapterOn, c.adapterOn);
        EXPECT_EQ(found.adapterName, c.adapterName);
        QStringList listed;
        for (const PairedDevice &d : found.devices) {
            listed << d.name + QLatin1Char(' ') + d.address;
            EXPECT_TRUE(d.serialPath.isEmpty());
        }
        EXPECT_EQ(listed, c.devices);
        if (c.unavailable.isEmpty())
            EXPECT_TRUE(found.unavailable.isEmpty()) << found.unavailable.toStdString();
        else
            EXPECT_TRUE(found.unavailable.contains(c.unavailable)) << found.unavailable.toStdString();
    }
}

TEST_F(BlueZ, DeviceSearchFillsTheWindowsListAndSaysWhenThereIsNone)
{
    ASSERT_NO_FATAL_FAILURE(startWithPairedEngraver());
    ASSERT_EQ(bluez->addDevice(QStringLiteral("hci0"), kSecond, QStringLiteral("予備機")), QString());
    ASSERT_EQ(bluez->pairDevice(QStringLiteral("hci0"), kSecond), QString());
    EngraverSession s;
    useRealDevices(s);
    s.Memo1.clear();
    s.Button3Click(true);
    EXPECT_EQ(s.ComboBox1, (QStringList{QStringLiteral("彫刻機"), QStringLiteral("予備機")}));
    EXPECT_EQ(s.ComboBox1Index, 1);
    EXPECT_EQ(s.Memo1, (QStringList{"CurrentAdapterName : " + kPc, QStringLiteral("PairedDevicesCount : 2")}));

    // The adapter switched off: the list empties, nothing is said.
    ASSERT_EQ(bluez->powerAdapter(QStringLiteral("hci0"), false), QString());
    s.Memo1.clear();
    s.Button3Click(true);
    EXPECT_TRUE(s.ComboBox1.isEmpty());
    EXPECT_EQ(s.ComboBox1Index, -1);
    EXPECT_TRUE(s.Memo1.isEmpty());

    // bluetoothd gone: the search says so and names the serial setting.
    bluez.reset();
    try {
        s.Button3Click(true);
        ADD_FAILURE() << "no error without bluetoothd";
    } catch (const VelistoError &e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("bluetoothd"))) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QLatin1String(kEngraverDeviceVariable))) << e.text().toStdString();
    }
    EXPECT_TRUE(s.ComboBox1.isEmpty());
}

// The connect returns before the event loop has run once: the socket's
// events drive it. A connect that fails later, or runs past its deadline,
// tells the arrival, and the link's read says why; one the socket refuses
// at once throws.
TEST_F(BlueZ, ConnectStartsWithoutWaitingAndEndsOnTheSocketsEvent)
{
    ASSERT_NO_FATAL_FAILURE(startWithPairedEngraver());
    const PairedDevice engraver{QStringLiteral("彫刻機"), kFirst, QString()};
    struct Case {
        const char *what;
        std::function<std::unique_ptr<ByteLink>()> open;
        QString reason; // part of the message
    };
    const std::vector<Case> cases = {
        {"the device's service is not found", [&] { return openLink(engraver); }, QStringLiteral("ペアリング")},
        {"the connect runs past its deadline",
         [&] { return std::make_unique<BluetoothLink>(kFirst, 1); }, QStringLiteral("0.001 秒以内に応答しませんでした")},
    };
    bool loopRan = false;
    QObject scope; // the markers below end with the test
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        loopRan = false;
        QTimer::singleShot(0, &scope, [&] { loopRan = true; });
        std::unique_ptr<ByteLink> link = c.open();
        EXPECT_FALSE(loopRan);
        ASSERT_TRUE(link);
        EXPECT_TRUE(link->isOpen());
        int arrivals = 0;
        bool connected = false;
        link->setArrival([&] { ++arrivals; });
        whenConnected(*link, [&] { connected = true; });
        // What the session sends first waits for the socket, it is not refused.
        EXPECT_NO_THROW(link->send(QByteArrayLiteral("$$\r")));
        EXPECT_EQ(link->receive(0), QByteArray());

        // Well within the link's own deadline: the socket's failure ends it.
        ASSERT_TRUE(test::waitUntil([&] { return arrivals > 0; }, BluetoothLink::kConnectTimeoutMs / 2));
        EXPECT_FALSE(connected);
        EXPECT_FALSE(link->isOpen());
        try {
            link->receive(0);
            ADD_FAILURE() << "a failed connect read as bytes";
        } catch (const LinkError &e) {
            EXPECT_TRUE(e.text().startsWith(kFirst + QStringLiteral(" に接続できません: "))) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(c.reason)) << e.text().toStdString();
        }
        EXPECT_THROW(link->send(QByteArrayLiteral("$H\r")), LinkError);
        // Told once: what the socket says after its failure adds nothing.
        QCoreApplication::processEvents();
        EXPECT_EQ(arrivals, 1);
    }

    // bluetoothd gone: the socket refuses at once, before any event.
    bluez.reset();
    loopRan = false;
    QTimer::singleShot(0, &scope, [&] { loopRan = true; });
    try {
        openLink(engraver);
        ADD_FAILURE() << "a connect without bluetoothd was started";
    } catch (const LinkError &e) {
        EXPECT_TRUE(e.text().startsWith(kFirst + QStringLiteral(" に接続できません: "))) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QStringLiteral("bluetoothd"))) << e.text().toStdString();
    }
    EXPECT_FALSE(loopRan);
}

// A link given up while it connects says nothing more, though its socket
// goes on failing: the user of the link may be gone.
TEST_F(BlueZ, ALinkClosedOrDroppedWhileConnectingTellsNothingMore)
{
    ASSERT_NO_FATAL_FAILURE(startWithPairedEngraver());
    const PairedDevice engraver{QStringLiteral("彫刻機"), kFirst, QString()};
    int closedTold = 0;
    int keptArrivals = 0;
    std::unique_ptr<ByteLink> closed = openLink(engraver);
    std::unique_ptr<ByteLink> dropped = openLink(engraver);
    std::unique_ptr<ByteLink> kept = openLink(engraver);
    closed->setArrival([&] { ++closedTold; });
    whenConnected(*closed, [&] { ++closedTold; });
    dropped->setArrival([&] { ++closedTold; });
    kept->setArrival([&] { ++keptArrivals; });
    closed->close();
    dropped.reset();
    EXPECT_FALSE(closed->isOpen());
    ASSERT_TRUE(test::waitUntil([&] { return keptArrivals > 0; }, BluetoothLink::kConnectTimeoutMs / 2));
    QCoreApplication::processEvents(); // what was posted beside it
    EXPECT_EQ(closedTold, 0);
}

// Through the window's own road: search, pick the engraver, "通信開始".
// Whether the socket fails later or at once, the connect ends with one
// message in Japanese and the session is idle with no link.
TEST_F(BlueZ, ConnectThroughTheSessionEndsInOneMessage)
{
    for (const bool bluetoothdStays : {true, false}) {
        SCOPED_TRACE(bluetoothdStays ? "the socket fails later" : "bluetoothd gone: refused at once");
        platform.messages.clear();
        ASSERT_NO_FATAL_FAILURE(startWithPairedEngraver());
        EngraverSession s;
        useRealDevices(s);
        s.Button3Click(true);
        ASSERT_EQ(s.ComboBox1, QStringList{QStringLiteral("彫刻機")});
        if (!bluetoothdStays)
            bluez.reset();
        s.Button12Click();
        ASSERT_TRUE(test::settle(s, BluetoothLink::kConnectTimeoutMs / 2)) << "the connect did not end";
        EXPECT_FALSE(s.linkOpen());
        ASSERT_EQ(platform.messages.size(), 1) << platform.messages.join('\n').toStdString();
        EXPECT_TRUE(platform.messages[0].startsWith(kFirst + QStringLiteral(" に接続できません: ")))
            << platform.messages[0].toStdString();
        bluez.reset();
    }
}

} // namespace
