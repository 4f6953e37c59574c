// The typeface picture over arbitrary bytes: the bytes are the body of the
// typeface service's successful reply, taken through the editor's compose
// ("字入れ" OK) with the real decoder and picture guard; only the HTTP
// transport is left out. The first byte picks the seal size (index modulo
// the size list), the rest is the body.
//
// Invariant: no crash and no sanitizer report. A refused picture ("Image not
// found", or the decoder's error for the application's error handler) leaves
// the raster and the ink, frame and material planes exactly as they were. An
// accepted one leaves a raster within the planes, painted in the colour code
// from its planes.
#include "fuzz/FuzzSupport.h"

#include "editor/EditorCore.h"
#include "raster/SealSizes.h"

#include <cstddef>
#include <cstdint>

using namespace velisto;

namespace {

struct Session {
    test::RecordingPlatform &platform = fuzz::setUp();
    EditorCore core;
    DesignState before;
    QByteArray body;

    Session()
    {
        core.Panel7.Edit1 = QStringLiteral("山田");
        core.Panel7.Edit2 = QStringLiteral("花子");
        core.fetchTypeface = [this](const QByteArray &) { return net::decodeTypefaceBody(body); };
        // Start from a composed design without a name: blank, frame ring.
        core.Panel7.Edit1.clear();
        if (!core.Button1Click())
            fuzz::finding("the empty compose failed");
        core.Panel7.Edit1 = QStringLiteral("山田");
        before = core.design;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static Session session;
    if (size < 1)
        return 0;
    EditorCore &core = session.core;
    core.Panel7.ComboBox2 = data[0] % seal::kSizeCount;
    session.body = QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    session.platform.messages.clear();

    bool composed = false;
    bool decodeError = false;
    try {
        composed = core.Button1Click();
    } catch (const VelistoError &) {
        decodeError = true; // the application's error handler shows it
    }
    if (!composed) {
        fuzz::check(decodeError || session.platform.messages == QStringList{QStringLiteral("Image not found")},
                    "a refused picture is reported");
        fuzz::check(fuzz::sameDesign(core.design, session.before), "a refused picture changed the design");
        return 0;
    }
    fuzz::checkDesign(core.design);
    core.design = session.before;
    return 0;
}
