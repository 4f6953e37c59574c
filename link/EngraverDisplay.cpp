#include "link/EngraverDisplay.h"

#include "link/EngraverMessages.h"

namespace velisto::link {

void EngraverDisplay::showEnded(double elapsedSeconds)
{
    const bool running = Label4 == kHomingText || Label4 == kConnectCalibrationText || Label4 == kConnectListenText
                      || Label4 == kConnectSettingsText || Label4.startsWith(messages::kHeldPrefix);
    if (Label4.contains(QStringLiteral("%完了")))
        Label4 = messages::stoppedText(elapsedSeconds);
    else if (running)
        Label4.clear();
}

} // namespace velisto::link
