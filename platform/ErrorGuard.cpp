/*
 * Runs a handler and catches whatever it throws, so an event handler that fails shows a message
 * and returns false.
 */
#include "platform/ErrorGuard.h"

#include "platform/Platform.h"

#include <exception>

namespace velisto {

bool guarded(const std::function<void()> &handler)
{
    try {
        handler();
        return true;
    } catch (const VelistoError &e) {
        platform().showMessage(e.text());
    } catch (const std::exception &e) {
        // The text of a standard exception is read as local 8-bit text.
        platform().showMessage(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        platform().showMessage(QStringLiteral("予期しないエラーが起きました。"));
    }
    return false;
}

} // namespace velisto
