/*
 * Builds the lines the engraver window sends, each as a LineText; the mount checks all three typed
 * fields before building anything.
 */
#include "link/MachineCommands.h"

#include "link/EngraverMessages.h"
#include "link/MachineProtocol.h"
#include "platform/Platform.h"

#include <QRegularExpression>

namespace velisto::link {

namespace {

QString line(const char *word) { return QString::fromLatin1(word); }

} // namespace

LineText homeCommand() { return LineText{line(machine::kHome)}; }

LineText bladeUpCommand() { return LineText{line(machine::kBladeUp)}; }

LineText liftCommands() { return LineText{line(machine::kBladeUp), line(machine::kSpindleOff)}; }

LineText mountCommands(const QString &x, const QString &y, const QString &z)
{
    // Accepts "12", "12.", "12.5" and ".5". A sign, exponent, comma or empty field fails, since
    // the prefix already writes the minus.
    static const QRegularExpression plain(QStringLiteral("^(\\d+(\\.\\d*)?|\\.\\d+)$"));
    const std::pair<const QString *, const char *> fields[] = {{&x, "X"}, {&y, "Y"}, {&z, "Z"}};
    for (const auto &[text, name] : fields) {
        if (!plain.match(*text).hasMatch())
            throw VelistoError(messages::originFieldRefused(name, *text));
    }
    // x "20", y "20.5" and z "2" give "G92 X-20 Y-20.5Z2", sent between the homing and the two
    // moves.
    return LineText{line(machine::kHome),
                    line(machine::kOriginPrefixX) + x + line(machine::kOriginPrefixY) + y + line(machine::kOriginPrefixZ) + z,
                    line(machine::kGoWorkOriginXY), line(machine::kGoWorkOriginZ)};
}

} // namespace velisto::link
