/*
 * Carries out the panel's machine-free actions. Creation sizes the preview, then recalls the
 * origin and searches for devices, showing their VelistoErrors in a box. The search fills the
 * device list, preview draws the program and sets the estimate and status line, and the log
 * helpers append to the two memo lists.
 */
#include "link/EngraverPanel.h"

#include "link/EngraverMessages.h"
#include "link/MachineProtocol.h"
#include "platform/Platform.h"

#include <QLocale>
#include <cmath>

namespace velisto::link {

namespace {

int integerField(const QString &text)
{
    bool ok = false;
    // Surrounding whitespace is allowed: " 12 " gives 12, while "1.5" throws notAnInteger.
    const int v = text.trimmed().toInt(&ok);
    if (!ok)
        throw VelistoError(messages::notAnInteger(text));
    return v;
}

} // namespace

void EngraverPanel::create(int previewSide)
{
    FormResize(previewSide);
    // Neither a bad origin file nor a missing adapter keeps the window from
    // being created: the first is shown, the second only on "デバイス検出".
    try {
        Button9Click();
    } catch (const VelistoError &e) {
        platform().showMessage(e.text());
    }
    try {
        // With false, a missing adapter only leaves the list empty.
        Button3Click(false);
    } catch (const VelistoError &e) {
        platform().showMessage(e.text());
    }
}

void EngraverPanel::FormResize(int previewSide) { preview_.resize(previewSide); }

void EngraverPanel::Button3Click(bool reportMissingAdapter)
{
    // Cleared first, so a search without an adapter leaves no names and no selection.
    ComboBox1.clear();
    ComboBox1Index = -1;
    const DeviceSearch found = hooks.searchDevices();
    if (!found.adapterOn) {
        if (reportMissingAdapter && !found.unavailable.isEmpty())
            throw VelistoError(messages::noAdapter(found.unavailable));
        return;
    }
    Memo1 << QStringLiteral("CurrentAdapterName : ") + found.adapterName;
    APairedDevices = found.devices;
    Memo1 << QStringLiteral("PairedDevicesCount : ") + QString::number(found.devices.size());
    for (const PairedDevice &d : found.devices) {
        ComboBox1 << d.name;
        // The selection ends on the last device, and stays -1 when there is none.
        ComboBox1Index = int(ComboBox1.size()) - 1;
    }
}

void EngraverPanel::Button2Click() { saveOrigin(Memo1, Edit1, Edit2, Edit3); }

void EngraverPanel::Button9Click() { recallOrigin(Memo1, Edit1, Edit2, Edit3); }

QString EngraverPanel::waitPasses(long long n, const QString &waitText)
{
    // The product is computed modulo 2^32 and reinterpreted as signed, then divided by 2000 and
    // rounded: n = 400 with a wait of 10 gives 4000 / 2000 = 2.
    const std::int32_t product = std::int32_t(std::uint32_t(n) * std::uint32_t(integerField(waitText)));
    return QString::number(std::llrint(double(product) / 2000.0));
}

int EngraverPanel::jobPasses() const { return integerField(soshin_wait0); }

void EngraverPanel::preview()
{
    soshin_naiyo = hooks.program();
    preview_.clear(0xFFFFFFFF);
    display_.previewRead = 0;
    const PreviewScale scale = readPreviewScale(inzai_size, kakudo);
    int read = 0;
    double total = 0;
    try {
        total = preview_.draw(soshin_naiyo, CheckBox1, scale, read);
    } catch (...) {
        soshin_naiyoIndex = read;
        display_.previewRead = read;
        hooks.changed();
        throw;
    }
    soshin_naiyoIndex = int(soshin_naiyo.size()) - 1;
    QLocale locale;
    // No group separator and 15 significant digits, so 12345.5 shows as 12345.5.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    Edit41 = locale.toString(total, 'g', 15);
    preview_.setEstimate(soshin_naiyo, total);
    display_.lastLine = previewTimeText(total);
    hooks.changed();
}

void EngraverPanel::logLink(const QString &text, std::int64_t sinceMs)
{
    Memo1 << QStringLiteral("CR -> ") + text;
    Memo1 << QStringLiteral("Command : ") + QString::number(platform().tickMs() - sinceMs);
}

void EngraverPanel::logReply(const QString &text)
{
    // Text after the marker is logged bare, or as "0" when nothing follows; a line without the
    // marker gets a ">>" prefix.
    const qsizetype rx = text.indexOf(QLatin1String(machine::kReplyRxMarker));
    if (rx < 0) {
        Memo2 << QStringLiteral(">>") + text;
        return;
    }
    const QString rest = text.mid(rx + qsizetype(qstrlen(machine::kReplyRxMarker)));
    Memo2 << (rest.isEmpty() ? QStringLiteral("0") : rest);
}

} // namespace velisto::link
