#include "link/MachineTiming.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace velisto::link {

bool MachineRates::read(const QString &settingLine)
{
    static const QRegularExpression setting(QStringLiteral("^\\$(\\d+)=(-?[0-9]*\\.?[0-9]+)"));
    const QRegularExpressionMatch m = setting.match(settingLine);
    if (!m.hasMatch())
        return false;
    const int key = m.captured(1).toInt();
    const double value = m.captured(2).toDouble();
    if (!(value > 0))
        return true;
    if (key >= 110 && key <= 112)
        rate[key - 110] = value;
    else if (key >= 120 && key <= 122)
        accel[key - 120] = value;
    return true;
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
    if (d >= v * v / accel)
        return d / v + v / accel;
    return 2 * std::sqrt(d / accel);
}

void PlannedMoves::accept(double seconds)
{
    moves_.push_back(seconds);
    total_ += seconds;
    while (int(moves_.size()) > kBlocks) {
        total_ -= moves_.front();
        moves_.pop_front();
    }
}

} // namespace velisto::link
