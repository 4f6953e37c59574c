#pragma once
// The connect's exchange with the machine once a device is chosen: the link
// opened, what the machine says when opened read until its start-up line or
// a silence, "$$" asked (again after every start-up line; after one reset
// when it gets nothing), a pause, then the connect's homing, which runs as a
// job of the session. Where the exchange stands is one value, the phase.
#include "link/ByteLink.h"
#include "link/EngraverDisplay.h"
#include "link/EngraverDevices.h"
#include "link/MachineChannel.h"
#include "link/MachineTiming.h"

#include <QList>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <optional>

namespace velisto::link {

enum class ConnectPhase {
    Off,           // no connect runs
    Calibrate,     // the wait calibration before the link opens
    Opening,       // the link is open and not yet carrying bytes (a Bluetooth socket connecting)
    Listen,        // reading what the machine says when opened
    Settings,      // "$$" in flight
    Reset,         // "$$" got nothing: the reset sent, its start-up line awaited
    SettingsAgain, // "$$" in flight after that reset: no second reset
    Settle,        // the pause between "$$"'s answer and homing
    Home,          // the connect's homing runs as a job
};

// The session's waits the connect uses, read when it needs them.
struct ConnectWaits {
    int drainSilenceMs = 0;
    int settleMs = 0;
    int replyFloorMs = 0;
};

// The text of an error for a message box.
QString errorText(const std::exception &e);

// The device the list's index names. Throws VelistoError naming what is wrong.
PairedDevice chooseDevice(const std::optional<QList<PairedDevice>> &devices, int index);

class ConnectSequence {
public:
    explicit ConnectSequence(MachineChannel &channel);
    ConnectSequence(const ConnectSequence &) = delete;
    ConnectSequence &operator=(const ConnectSequence &) = delete;

    // What the connect needs of the session.
    std::function<ConnectWaits()> waits = [] { return ConnectWaits(); };
    std::function<void(const QString &)> status; // the status line, shown
    std::function<void(const QString &)> log;    // one line of the link log
    // Sends the reset byte and awaits its start-up line (a link that drops
    // ends the connect).
    std::function<void()> reset;
    // Starts the connect's homing job (throws when it cannot).
    std::function<void()> home;
    std::function<void(const QString &)> failed;
    std::function<void(const LinkError &)> dropped;

    ConnectPhase phase() const { return phase_; }
    bool running() const { return phase_ != ConnectPhase::Off; }
    // The machine's lines go to the link log (not the reply log).
    bool reading() const
    {
        return phase_ == ConnectPhase::Listen || phase_ == ConnectPhase::Settings || phase_ == ConnectPhase::Reset
            || phase_ == ConnectPhase::SettingsAgain;
    }
    // "$$" is in flight.
    bool asking() const { return phase_ == ConnectPhase::Settings || phase_ == ConnectPhase::SettingsAgain; }
    // The rates and accelerations "$$" reported.
    const MachineRates &rates() const { return rates_; }
    // Milliseconds since the link log's last time mark.
    std::int64_t sinceMark() const;

    void begin();
    // The time mark before the device is opened.
    void mark();
    // The link is open: the exchange starts once it carries bytes.
    void opened(ByteLink &link);
    // A line the machine said while the connect reads; true when it was
    // the connect's to handle.
    bool heard(const Reply &r, bool answers);
    // A start-up line: true when the connect has handled it.
    bool restarted();
    // The bound of a wait passed: true when the connect has handled it.
    bool silent();
    // listen() ended on silence.
    void quiet();
    void end();

private:
    void listen();
    void askSettings();
    void settingsAnswered(const Reply &r);

    MachineChannel &channel_;
    ConnectPhase phase_ = ConnectPhase::Off;
    MachineRates rates_;
    QTimer settleTimer_;
    std::int64_t markMs_ = 0;
};

} // namespace velisto::link
