// The design-file reader over arbitrary bytes: the bytes are the file the
// user picks in the editor's open dialog, read the way "開く" reads it (the
// loader with its size check, the picture guard, file_read).
//
// Invariant: no crash and no sanitizer report. A refused file (the refusal
// message, or a read error for the application's error handler) leaves the
// raster and the ink, frame and material planes exactly as they were. An
// accepted file selects a size of the list whose side is the picture's, and
// leaves a square raster painted in the colour code from its planes.
#include "fuzz/FuzzSupport.h"

#include "editor/core/DesignFiles.h"
#include "raster/SealSizes.h"
#include "tests/support/DesignFixture.h"

#include <QFile>
#include <cstddef>
#include <cstdint>

using namespace velisto;

namespace {

struct Session {
    test::RecordingPlatform &platform = fuzz::setUp();
    QString path = platform.downloadsDir() + QStringLiteral("/design.png");
    DesignState before; // the user's design when the file is opened
    DesignState design;
    files::FileDialogState dialogs;

    Session()
    {
        // A round 12 mm seal with a frame and a diagonal stroke of ink.
        test::paintDesign(before, 280, false, [](int x, int y) { return std::abs(x - y) < 12; });
        design = before;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static Session session;
    QFile file(session.path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        fuzz::finding("the design file could not be written");
    file.close();

    DesignState &s = session.design;
    session.platform.messages.clear();
    session.platform.openAnswers = {session.path};
    std::optional<files::FileReadResult> result;
    bool readError = false;
    try {
        result = files::MenuItem6Click(s, session.dialogs);
    } catch (const VelistoError &) {
        readError = true; // the application's error handler shows it
    }
    fuzz::check(readError || result, "the open dialog was answered");
    if (readError || !result->accepted) {
        fuzz::check(readError || session.platform.messages == QStringList{files::refusalText()},
                    "a refused file is reported with the refusal text");
        fuzz::check(fuzz::sameDesign(s, session.before), "a refused file changed the design");
        return 0;
    }

    fuzz::check(result->sizeIndex >= 0 && result->sizeIndex < seal::kSizeCount, "size index in the list");
    fuzz::check(s.width() == s.height() && seal::sideForIndex(result->sizeIndex) == s.width(),
                "the selected size has the picture's side");
    fuzz::checkDesign(s);
    fuzz::check(s.bmp3.size() == s.bmp1.size(), "the overlay has the raster's size");
    s = session.before;
    return 0;
}
