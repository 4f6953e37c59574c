// The picture import over arbitrary bytes: the first byte steers the user,
// the rest is the picture file picked in the import window's open dialog
// (any format Qt's image plugins read). The picture is opened, fitted,
// zoomed, dragged, drawn in the view, cropped with "範囲確定", thresholded
// at a slider value and taken into the design with "ＯＫ", as the window's
// controls do it. Pictures of more than 4 megapixels are left out: they only
// take time, and the size refusal has tests of its own.
//
// Invariant: no crash and no sanitizer report. A refused file raises
// VelistoError and leaves the working picture, its placement and the phase
// as they were. An accepted one keeps a finite placement; the crop is the
// design's D x D square; the thresholded square holds only ink and empty;
// "ＯＫ" keeps the design's side, frame and material planes and leaves the
// raster painted in the colour code from its planes.
#include "fuzz/FuzzSupport.h"

#include "imaging/Camera.h"
#include "raster/ColourCode.h"
#include "tests/support/DesignFixture.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <cmath>
#include <cstddef>
#include <cstdint>

using namespace velisto;

namespace {

constexpr QSize kView(640, 365); // the import window's view at its design size
constexpr qint64 kLargestFuzzedPixels = 4'000'000;

struct Session {
    test::RecordingPlatform &platform = fuzz::setUp();
    QString path = platform.downloadsDir() + QStringLiteral("/picture");
    Camera created;
    DesignState design;

    Session()
    {
        created.FormCreate(kView);
        // A round 12 mm seal with a frame and a stroke of ink.
        test::paintDesign(design, 280, false, [](int x, int y) { return std::abs(x - y) < 12; });
    }
};

bool samePlacement(const Camera &a, const Camera &b)
{
    return a.posx == b.posx && a.posy == b.posy && a.sizex == b.sizex && a.sizey == b.sizey;
}

bool finite(const Camera &c)
{
    return std::isfinite(c.posx) && std::isfinite(c.posy) && std::isfinite(c.sizex) && std::isfinite(c.sizey);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static Session session;
    if (size < 1)
        return 0;
    const std::uint8_t steer = data[0];
    QFile file(session.path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char *>(data + 1), qint64(size - 1)) != qint64(size - 1))
        fuzz::finding("the picture file could not be written");
    file.close();
    const QSize header = QImageReader(session.path).size();
    if (header.isValid() && qint64(header.width()) * header.height() > kLargestFuzzedPixels)
        return 0;

    Camera cam = session.created;
    try {
        cam.openPicture(session.path);
    } catch (const VelistoError &) {
        fuzz::check(cam.bmp1 == session.created.bmp1 && samePlacement(cam, session.created)
                        && cam.Panel3Visible == session.created.Panel3Visible,
                    "a refused picture changed the window");
        return 0;
    }
    fuzz::check(!cam.Panel3Visible && cam.Button3Visible, "an opened picture enters the placing phase");
    cam.FormActivate(kView);
    for (int i = 0; i < (steer & 3); ++i)
        cam.Button4Click();
    if (steer & 4)
        cam.Button5Click();
    cam.Image2MouseWheel((steer & 8) ? -120 : 120);
    cam.Image1MouseDown(QPointF(100, 100));
    cam.Image1MouseMove(QPointF(100 + (steer >> 4) * 7, 100 - (steer >> 4) * 5), true);
    fuzz::check(finite(cam), "a finite placement");
    QImage view(kView, QImage::Format_RGB32);
    {
        QPainter painter(&view);
        cam.Image1Paint(painter, kView);
    }

    const int D = session.design.height();
    cam.Button3Click(D);
    fuzz::check(cam.bmp3.size() == QSize(D, D), "the crop is the design's square");
    cam.ScrollBar1Change(steer);
    fuzz::check(cam.bmp1.size() == QSize(D, D), "the thresholded square has the design's side");
    for (int y = 0; y < D; ++y)
        for (int x = 0; x < D; ++x) {
            const colour::Word w = wordAt(cam.bmp1, x, y);
            if (w != colour::kInk && w != colour::kEmpty)
                fuzz::finding("a thresholded pixel is neither ink nor empty");
        }

    DesignState design = session.design;
    fuzz::check(cam.Button1Click(design), "ＯＫ takes the cropped picture");
    fuzz::check(design.width() == D && design.height() == D, "the design keeps its side");
    fuzz::check(design.BmpAryWaku == session.design.BmpAryWaku && design.BmpAryInzai == session.design.BmpAryInzai,
                "the frame ring and the blank stay");
    fuzz::checkDesign(design);
    return 0;
}
