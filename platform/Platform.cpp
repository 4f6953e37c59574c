/*
 * Holds the process-wide platform pointer and joins failure sentences with an optional system
 * cause.
 */
#include "platform/Platform.h"

namespace velisto {

namespace {
Platform *g_platform = nullptr;
}

Platform &platform()
{
    if (!g_platform)
        throw std::logic_error("no platform set");
    return *g_platform;
}

void setPlatform(Platform *p) { g_platform = p; }

QString withSystemText(const QString &sentence, const QString &systemText)
{
    const QString cause = systemText.trimmed();
    // A cause that is empty after trimming adds only the closing full stop.
    if (cause.isEmpty())
        return sentence + QStringLiteral("。");
    return sentence + QStringLiteral("（") + cause + QStringLiteral("）。");
}

} // namespace velisto
