#include "editor/EditorCore.h"

#include "raster/Bitmap.h"
#include "raster/FrameRings.h"
#include "raster/Normalisers.h"
#include "platform/Platform.h"
#include "raster/PictureGuard.h"
#include "raster/Preview.h"
#include "raster/SealSizes.h"
#include "net/ShopAddress.h"
#include "net/ShopProtocol.h"

#include <QPainter>

namespace velisto {

namespace {
const QString kWithFrame = QStringLiteral("白文");
const QString kWithoutFrame = QStringLiteral("朱文");
const QString kImageNotFound = QStringLiteral("Image not found");

// "Image not found", then why, as far as it is known: the failure of the
// exchange and what the service said in its refusal, a line each.
QString imageNotFoundText(const net::TypefaceImage &failed)
{
    QString text = kImageNotFound;
    for (const QString &line : {failed.errorText, failed.reason})
        if (!line.isEmpty())
            text += QLatin1Char('\n') + line;
    return text;
}

void drawRing(DesignState &s, bool square, double mm)
{
    if (square)
        kakuwaku(s, mm, mm, 0.5);
    else
        maruwaku(s, mm, mm, 0.5);
}
} // namespace

EditorCore::EditorCore()
{
    design.create();
    drawer.setHeights();
    fetchTypeface = [](const QByteArray &url) {
        net::BlockingHttpClient client;
        return net::fetchTypefaceImage(client, url, shop::kRequestTimeoutMs);
    };
}

QString EditorCore::selectedSizeLabel() const
{
    const QStringList &labels = seal::sizeLabels();
    if (Panel7.ComboBox2 < 0 || Panel7.ComboBox2 >= labels.size())
        throw VelistoError(QStringLiteral("印材のサイズが選ばれていません。"));
    return labels[Panel7.ComboBox2];
}

bool EditorCore::waku_hanbetsu() const { return seal::waku_hanbetsu(design); }
bool EditorCore::kakumaru_hanbetsu() const { return seal::kakumaru_hanbetsu(design); }

void EditorCore::preview() { velisto::preview(design, Panel4Visible); }

void EditorCore::FormCreate()
{
    // The planes were cleared and the bitmaps created with the core.
    pinch.FLastDistance0 = 50;
    Panel10Width = Panel1Width;
}

void EditorCore::FormActivate()
{
    Button38Caption = waku_hanbetsu() ? kWithFrame : kWithoutFrame;
    setZoomIndex(0);
    Panel1Width = windowWidth;
    Panel10Width = windowWidth;
    view.py = 0;
    view.px = 0;
}

void EditorCore::Button16Click()
{
    if (Button58Visible) {
        Button58Visible = false;
        design.previewmode = 0;
        hooks.route(Switch::EditorClose);
        hooks.repaintThumbnail();
        return;
    }
    if (design.previewmode == 1) {
        design.previewmode = 0;
        hooks.repaintPaintBox();
        return;
    }
    preview();
    drawer.Panel14Visible = false;
    hooks.route(Switch::EditorClose);
    hooks.repaintThumbnail();
    design.previewmode = 0;
}

QByteArray EditorCore::typefaceUrl() const
{
    net::TypefaceQuery q;
    q.familyName = Panel7.Edit1;
    q.givenName = Panel7.Edit2;
    q.sizeLabel = selectedSizeLabel();
    q.directionCode = seal::directionCode(Panel7.ComboBox13);
    q.typefaceCode = seal::typefaceCode(Panel7.ComboBox3);
    return net::typefaceRequestUrl(net::shopHost(), q);
}

net::TypefaceImage EditorCore::ReadImageFromWeb(const QByteArray &url) const
{
    return fetchTypeface(url);
}

void EditorCore::startEditing()
{
    // The new face is ready: tool bar and bottom bar shown, the text-entry
    // panel hidden, the pen tool and a fitted view.
    Panel3Visible = true;
    Panel11Visible = true;
    Panel7Visible = false;
    hooks.repaintPaintBox();
    selectPenTool();
    fitView();
}

bool EditorCore::Button1Click()
{
    const QString label = selectedSizeLabel();
    const double mm = seal::sizeMm(label);
    const bool square = seal::isSquareLabel(label);

    // The picture is fetched and decoded before anything of the design changes,
    // so a failed request leaves the raster, the planes and the snapshots alone.
    QImage picture;
    if (!Panel7.Edit1.isEmpty()) {
        const net::TypefaceImage result = ReadImageFromWeb(typefaceUrl());
        if (result.outcome == net::TypefaceImage::Outcome::RequestFailed
            || result.outcome == net::TypefaceImage::Outcome::Refused) {
            platform().showMessage(imageNotFoundText(result));
            return false;
        }
        if (result.outcome == net::TypefaceImage::Outcome::Undecodable)
            throw VelistoError(result.errorText);
        const auto accepted = acceptDesignPicture(result.image);
        if (!accepted) {
            platform().showMessage(kImageNotFound);
            return false;
        }
        picture = *accepted;
    }

    if (picture.isNull())
        fillBitmap(design.bmp1, colour::kEmpty);
    else
        design.bmp1 = picture;
    drawRing(design, square, mm);
    MyClearner(design);
    Button38Caption = kWithFrame;
    writeSnapshots(design, SnapshotPoint::NewDesign);
    design.bmp3 = makeBitmap(design.width(), design.height(), colour::kTransparent);
    startEditing();
    return true;
}

void EditorCore::Button15Click()
{
    const QString label = selectedSizeLabel();
    const double mm = seal::sizeMm(label);
    const int D = seal::sideForMm(mm);
    DesignState &s = design;
    // The selection planes are emptied below: what floats goes into the
    // design first and the transform phase ends.
    if (Panel4Visible)
        Button7Click();

    setBitmapSize(s.bmp3, D, D);
    const int W = s.width();
    const int H = s.height();
    if (W != D) {
        {
            QPainter painter(&s.bmp3);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            painter.setOpacity(1.0);
            painter.drawImage(QRectF(30, 30, D - 60, D - 60), s.bmp1, QRectF(30, 30, W - 60, H - 60));
        }
        platform().showMessage(QStringLiteral("画像サイズを") + QString::number(W) + QStringLiteral("から")
                               + QString::number(D) + QStringLiteral("に変更しました。"));
        s.bmp1 = s.bmp3.copy();
    }
    drawRing(s, seal::isSquareLabel(label), mm);
    MyClearner(s);
    fillBitmap(s.bmp3, colour::kTransparent);
    MyClearner2(s);
    writeSnapshots(s, SnapshotPoint::NewDesign);
    startEditing();
}

void EditorCore::Button38Click()
{
    DesignState &s = design;
    drawer.Panel14Visible = false;
    drawer.hide(DrawerPage::Panel21);
    const int W = std::min(s.width(), kPlaneSide);
    const int H = std::min(s.height(), kPlaneSide);
    for (int y = 0; y < H; ++y) {
        std::uint8_t *frame = s.BmpAryWaku.row(y);
        std::uint8_t *material = s.BmpAryInzai.row(y);
        for (int x = 0; x < W; ++x) {
            if (frame[x] == 1)
                material[x] = 0;
            frame[x] = 0;
        }
    }
    if (Button38Caption != kWithFrame) {
        Button38Caption = kWithFrame;
        const bool square = kakumaru_hanbetsu();
        double mm = seal::ladder(s.width(), square);
        // On a raster of the selected size's own side, that size's ring fits
        // where the ladder's may not (the 220 raster has no ladder entry).
        const QStringList &labels = seal::sizeLabels();
        if (Panel7.ComboBox2 >= 0 && Panel7.ComboBox2 < labels.size()
            && seal::sideForIndex(Panel7.ComboBox2) == s.width())
            mm = seal::sizeMm(labels[Panel7.ComboBox2]);
        drawRing(s, square, mm);
    } else {
        Button38Caption = kWithoutFrame;
    }
    MyClearner(s);
    hooks.repaintPaintBox();
}

} // namespace velisto
