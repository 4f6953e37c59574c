#include "link/MachineTiming.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>

namespace velisto::link {

namespace {

// A move's time at this rate or acceleration stays finite: a positive
// normal number whose reciprocal is finite too, far within the range.
bool usable(double v) { return std::isnormal(v) && v > 0 && v < 1e12 && 1 / v < 1e12; }

// Moves longer than this are no moves a machine makes: a number so large
// means the settings were absurd, and the wait stays finite.
constexpr double kLongestMove = 1e7; // seconds

} // namespace

MachineRates::Read MachineRates::read(const QString &settingLine)
{
    static const QRegularExpression setting(QStringLiteral("^\\$(\\d+)=(\\S*)"));
    const QRegularExpressionMatch m = setting.match(settingLine);
    if (!m.hasMatch())
        return Read::Other;
    const int key = m.captured(1).toInt();
    double *target = key >= 110 && key <= 112 ? &rate[key - 110] : key >= 120 && key <= 122 ? &accel[key - 120] : nullptr;
    if (!target)
        return Read::Taken;
    bool ok = false;
    const double value = QLocale::c().toDouble(m.captured(2), &ok);
    if (!ok || !usable(value))
        return Read::KeptDefault;
    *target = value;
    return Read::Taken;
}

double machineSeconds(const MachinePosition &from, const MachinePosition &to, bool rapid, const MachineRates &rates)
{
    const double delta[3] = {to.X - from.X, to.Y - from.Y, to.Z - from.Z};
    const double d = std::sqrt(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]);
    if (!(d > 0) || !std::isfinite(d))
        return 0;
    // The slowest axis that moves bounds both speed and acceleration.
    double rate = 0, accel = 0;
    for (int a = 0; a < 3; ++a) {
        if (delta[a] == 0)
            continue;
        rate = rate == 0 ? rates.rate[a] : std::min(rate, rates.rate[a]);
        accel = accel == 0 ? rates.accel[a] : std::min(accel, rates.accel[a]);
    }
    if (!rapid && to.F > 0)
        rate = std::min(rate, to.F);
    const double v = rate / 60.0;
    if (!(v > 0) || !(accel > 0))
        return 0;
    const double t = d >= v * v / accel ? d / v + v / accel : 2 * std::sqrt(d / accel);
    return std::isfinite(t) ? std::min(t, kLongestMove) : kLongestMove;
}

qint64 replyBoundMs(double seconds, double factor, int floorMs)
{
    const double ms = std::ceil(factor * seconds * 1000.0);
    if (!(ms >= floorMs)) // also NaN
        return floorMs;
    return qint64(std::min(ms, double(std::numeric_limits<int>::max())));
}

void PlannedMoves::accept(double seconds)
{
    // A line that moves nothing (a comment, a setting, a move to where the
    // tool stands) takes no block of the machine's planner.
    if (!(std::isfinite(seconds) && seconds > 0))
        return;
    moves_.push_back(seconds);
    while (int(moves_.size()) > kBlocks)
        moves_.pop_front();
    // Summed anew: a running sum would carry the rounding of every move.
    total_ = 0;
    for (double m : moves_)
        total_ += m;
}

} // namespace velisto::link
