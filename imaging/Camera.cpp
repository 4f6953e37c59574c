/*
 * Keeps the import window's state without widgets. A picture is loaded into bmp1 and placed in the
 * view through posx, posy, sizex and sizey, which coverFit, drags, zoom steps and pinches change.
 * It is drawn under the circular mask bmp2, built for the view's size. Button3Click copies the
 * part under the circle into bmp3, a square of the design's side, and each slider change rewrites
 * bmp1 as thresholded bmp3, so after a crop bmp1 holds the two-colour square. Button1Click hands
 * bmp1 to the design only after cropConfirmed is set by a crop.
 */
#include "imaging/Camera.h"

#include "platform/Platform.h"
#include "raster/Bitmap.h"
#include "raster/Normalisers.h"
#include "raster/Pinch.h"
#include "raster/Rounding.h"

#include <QFileInfo>
#include <QImageReader>
#include <algorithm>

namespace velisto {

namespace {

constexpr colour::Word kWhite = 0xFFFFFFFFu;
constexpr colour::Word kShade = 0xCC000000u; // black at alpha 204

QString tooLargeText(QSize size)
{
    return QStringLiteral("画像が大きすぎて開けません（") + QString::number(size.width())
        + QStringLiteral(" × ") + QString::number(size.height())
        + QStringLiteral(" ピクセル）。1億ピクセル以下の画像を選んでください。");
}

// The product is taken in 64 bits because a 50000 × 50000 picture has 2,500,000,000 pixels, which
// is past the int range.
bool tooLarge(QSize size) { return qint64(size.width()) * size.height() > kMaxPicturePixels; }

} // namespace

QImage loadPicture(const QString &path)
{
    const QFileInfo file(path);
    // A path that exists but is not a regular file is refused before any read. A path that does
    // not exist passes here and fails in read() with the reader's error text.
    if (file.exists() && !file.isFile())
        throw VelistoError(QStringLiteral("画像を読み込めませんでした（") + file.fileName()
                           + QStringLiteral("）: 通常のファイルではありません。"));
    QImageReader reader(path);
    // A phone photo is shown the way up it was taken.
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // An invalid size means the header gave none. The same limit is then checked on the decoded
    // picture further down.
    if (size.isValid() && tooLarge(size))
        throw VelistoError(tooLargeText(size));
    // Qt's default limit (128 MB) would refuse a 48-megapixel photo.
    setPictureAllocationLimit();
    const QImage picture = reader.read();
    if (picture.isNull())
        throw VelistoError(QStringLiteral("画像を読み込めませんでした（") + QFileInfo(path).fileName()
                           + QStringLiteral("）: ") + reader.errorString());
    if (tooLarge(picture.size()))
        throw VelistoError(tooLargeText(picture.size()));
    return picture;
}

void thresholdPicture(const QImage &crop, int value, QImage &out)
{
    if (crop.isNull()) {
        out = QImage();
        return;
    }
    const QImage src = toBitmapFormat(crop);
    // The output is reallocated only when its size or format differs, so repeated slider moves on
    // one crop write into the same image.
    if (out.size() != src.size() || out.format() != kBitmapFormat)
        out = QImage(src.size(), kBitmapFormat);
    // mean > value, with mean = (R + G + B) / 3, is R + G + B > 3 value.
    const int limit = 3 * std::clamp(value, -1, 255);
    const int w = src.width(), h = src.height();
    for (int y = 0; y < h; ++y) {
        const colour::Word *s = rowWords(src, y);
        colour::Word *d = rowWords(out, y);
        for (int x = 0; x < w; ++x) {
            const colour::Word p = s[x];
            // Only the three low bytes of the word are summed; the top byte is not read.
            const int sum = int(p & 0xFFu) + int((p >> 8) & 0xFFu) + int((p >> 16) & 0xFFu);
            const colour::Word inkBit = sum <= limit ? 0x0000FF00u : 0u;
            d[x] = colour::kEmpty | inkBit;
        }
    }
}

void Camera::FormCreate(QSize view)
{
    // The starting picture is 500 × 500 white, which gives coverFit nonzero sides to fit.
    bmp1 = makeBitmap(500, 500, kWhite);
    buildMask(view);
    bmp3 = QImage();
    coverFit(W2(), H2(), false, view);
}

void Camera::setViewSize(QSize view)
{
    if (view != bmp2.size())
        buildMask(view);
}

void Camera::buildMask(QSize view)
{
    const int w = std::max(0, view.width()), h = std::max(0, view.height());
    bmp2 = makeBitmap(w, h, colour::kTransparent);
    // Example: a 640 × 480 view gives centre (320, 240) and radius 240. Pixel (0, 0) has 320² +
    // 240² = 160000 > 57600 and is shaded, while pixels inside the circle stay transparent.
    // Squares are taken in 64 bits.
    const long long cx = roundInt(w / 2.0), cy = roundInt(h / 2.0);
    const long long r = std::min(cx, cy);
    for (int y = 0; y < h; ++y) {
        colour::Word *row = rowWords(bmp2, y);
        const long long dy = y - cy;
        for (int x = 0; x < w; ++x) {
            const long long dx = x - cx;
            if (dx * dx + dy * dy > r * r)
                row[x] = kShade;
        }
    }
}

// Scales the picture so both of its sides reach at least the view's, and restarts the placement at
// the top-left. Example: a 1000 × 2000 picture in a 400 × 300 view gives 2000 · 400 = 800000 > 300
// · 1000, so the width is 400 and the height is 400 · 2000 / 1000 = 800.
void Camera::coverFit(int viewWidth, int viewHeight, bool activation, QSize current)
{
    posx = 0;
    posy = 0;
    const long long w1 = W1(), h1 = H1();
    if (w1 <= 0 || h1 <= 0) {
        // No picture to fit (a threshold pass before any crop empties it).
        sizex = sizey = 0;
        return;
    }
    // H1 / W1 > H2 / W2, without dividing by a side.
    if (h1 * viewWidth > viewHeight * w1) {
        long long w = viewWidth;
        if (activation && w == 0)
            w = current.width();
        sizex = float(w);
        sizey = float(double(w * h1) / double(w1));
    } else {
        long long h = viewHeight;
        if (activation && h == 0)
            h = current.height();
        sizey = float(h);
        sizex = float(double(h * w1) / double(h1));
    }
}

void Camera::FormActivate(QSize view) { coverFit(W2(), H2(), true, view); }

void Camera::openPicture(const QString &path)
{
    QImage picture = loadPicture(path);
    bmp1 = std::move(picture);
    coverFit(W2(), H2(), false, {});
    Button3Visible = true;
    Panel3Visible = false;
    cropConfirmed = false;
}

void Camera::Image1Paint(QPainter &painter, QSize view) const
{
    painter.fillRect(QRect(QPoint(0, 0), view), Qt::white);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setOpacity(1.0);
    // Each edge is rounded on its own and the width is taken as right − left, so the drawn
    // rectangle ends where pos + size rounds to.
    const int left = roundInt(posx), top = roundInt(posy);
    const int right = roundInt(double(posx) + double(sizex));
    const int bottom = roundInt(double(posy) + double(sizey));
    // A picture zoomed down to nothing or less is not drawn.
    if (!bmp1.isNull() && right > left && bottom > top)
        painter.drawImage(QRect(left, top, right - left, bottom - top), bmp1, bmp1.rect());
    // The mask is drawn only in the placing phase. Once a crop sets Panel3Visible, the square
    // picture is shown unmasked.
    if (!Panel3Visible && !bmp2.isNull())
        painter.drawImage(QRect(QPoint(0, 0), view), bmp2, bmp2.rect());
}

void Camera::Image1MouseDown(QPointF position)
{
    prex = float(roundInt(position.x()));
    prey = float(roundInt(position.y()));
}

bool Camera::Image1MouseMove(QPointF position, bool leftButton)
{
    if (!leftButton)
        return false;
    const int x = roundInt(position.x()), y = roundInt(position.y());
    // Only the step since the last event is added, and the reference point moves with it. A press
    // at 10 followed by moves to 15 and 18 shifts posx by 5 and then by 3.
    posx = float(double(posx) + (x - double(prex)));
    posy = float(double(posy) + (y - double(prey)));
    prex = float(x);
    prey = float(y);
    return true;
}

void Camera::zoomStep(int sign)
{
    const long long w1 = W1(), h1 = H1();
    if (w1 <= 0 || h1 <= 0)
        return;
    // The height grows by 20 and the width by 20 · W1/H1, which keeps the aspect. The top-left
    // moves back by half of each, so the centre stays put: a 1000 × 500 picture gains 40 × 20 and
    // moves by −20, −10.
    posx = float(posx - sign * (double(w1 * 10) / double(h1)));
    posy = float(posy - sign * 10.0);
    sizex = float(sizex + sign * (double(w1 * 20) / double(h1)));
    sizey = float(sizey + sign * 20.0);
}

void Camera::buttonZoom(int sign)
{
    if (W1() == 0 || H1() == 0)
        setBitmapSize(bmp1, W1() == 0 ? 500 : W1(), H1() == 0 ? 500 : H1());
    zoomStep(sign);
}

void Camera::Button4Click() { buttonZoom(+1); }

void Camera::Button5Click() { buttonZoom(-1); }

void Camera::Image2MouseWheel(int delta)
{
    if (delta > 0)
        zoomStep(+1);
    else if (delta < 0)
        zoomStep(-1);
}

void Camera::handleZoom(int distance, bool first)
{
    const int d = pinchChange(FLastDistance, distance, first);
    const long long w1 = W1(), h1 = H1();
    if (d == 0 || w1 <= 0 || h1 <= 0)
        return;
    // As in zoomStep, half the growth is taken off the position so the centre stays. d = 8 on a
    // 1000 × 500 picture adds 16 × 8 and moves the picture by −8, −4.
    posx = float(posx - (d / 2.0) * double(w1) / double(h1));
    posy = float(posy - d / 2.0);
    sizex = float(sizex + double(d * w1) / double(h1));
    sizey = float(sizey + d);
}

void Camera::Button3Click(int D)
{
    const double w2 = W2(), h2 = H2();
    if (std::min(w2, h2) <= 0)
        return; // no viewfinder to crop to
    Label2Caption = kThresholdHint;

    // The circle box of the view falls on the square m .. m + N of the raster.
    const double m = kCropMargin;
    const double N = D - 2 * kCropMargin;
    const double x0 = posx, y0 = posy, x1 = double(posx) + double(sizex), y1 = double(posy) + double(sizey);
    int L, T, R, B;
    // Example: an 800 × 600 view with D = 500 gives m = 30, N = 440 and o = 100. A picture
    // spanning x 100 to 700 lands on raster columns 30 to 470, exactly the square around the
    // circle.
    if (w2 > h2) {
        const double o = (w2 - h2) / 2;
        L = roundInt((x0 - o) * N / h2 + m);
        T = roundInt(y0 * N / h2 + m);
        R = roundInt((x1 - o) * N / h2 + m);
        B = roundInt(y1 * N / h2 + m);
    } else {
        const double o = (h2 - w2) / 2;
        L = roundInt(x0 * N / w2 + m);
        T = roundInt((y0 - o) * N / w2 + m);
        R = roundInt(x1 * N / w2 + m);
        B = roundInt((y1 - o) * N / w2 + m);
    }
    // The crop is drawn before ScrollBar1Change, which overwrites bmp1 with the thresholded bmp3.
    // A picture lying wholly outside the square gives a plain white crop.
    bmp3 = makeBitmap(D, D, kWhite);
    if (!bmp1.isNull() && R > L && B > T) {
        QPainter painter(&bmp3);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.setOpacity(1.0);
        painter.drawImage(QRect(L, T, R - L, B - T), bmp1, bmp1.rect());
    }
    // The design raster is left alone until "ＯＫ".
    ScrollBar1Change(ScrollBar1);

    // The D × D result in bmp1 is placed over the view's circle square, the same square the
    // mapping above used.
    if (w2 > h2) {
        posx = float(roundInt((w2 - h2) / 2));
        posy = 0;
        sizex = sizey = float(h2);
    } else {
        posx = 0;
        posy = float(roundInt((h2 - w2) / 2));
        sizex = sizey = float(w2);
    }
    Panel3Visible = true;
    Button3Visible = false;
    cropConfirmed = true;
}

void Camera::ScrollBar1Change(int value)
{
    ScrollBar1 = value;
    // While bmp3 is still empty, before any crop, this pass leaves bmp1 empty.
    thresholdPicture(bmp3, value, bmp1);
}

bool Camera::Button1Click(DesignState &design)
{
    if (!cropConfirmed || bmp1.isNull())
        return false;
    Label2Caption = kPlaceHint;
    const int D = design.height();
    if (bmp1.width() == D && bmp1.height() == D) {
        design.bmp1 = bmp1.copy();
    } else {
        // The design took another side since the crop (a design file was
        // opened meanwhile): the square is brought to the design's side the
        // way a size change brings a design, its viewfinder circle onto the
        // circle 30 pixels inside the raster's edges.
        const int m = kCropMargin;
        QImage square = makeBitmap(D, D, colour::kEmpty);
        QPainter painter(&square);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QRect(m, m, D - 2 * m, D - 2 * m), bmp1,
                          QRect(m, m, bmp1.width() - 2 * m, bmp1.height() - 2 * m));
        painter.end();
        design.bmp1 = square;
    }
    fillBitmap(design.bmp3, colour::kTransparent);
    MyClearner(design);
    return true;
}

} // namespace velisto
