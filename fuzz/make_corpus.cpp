// Writes the seed corpora of the fuzz targets from the real writers:
//   design_file/      design files of every side the open command accepts,
//                     saved by the editor's save command (PNG), and a small
//                     BMP picture of a side it refuses, and one design as a
//                     JPEG (a picture the user may pick; the fuzzer cannot
//                     find the other codecs through uninstrumented Qt);
//   typeface_picture/ the shop service's replies to typeface requests, each
//                     behind the byte of the size it was asked for, and
//                     one of them as a BMP and as a JPEG;
//   design_text/      design texts of real designs (bmptostr) behind their
//                     width and height;
//   picture_import/   a small photo-like picture in every format Qt writes
//                     here, each behind the byte that steers the import;
//   shop_address/     shop address settings, accepted and refused, from the
//                     environment and from the settings key.
// Usage: velisto-fuzz-corpus <fuzz/corpus>
#include "fuzz/FuzzSupport.h"

#include "editor/core/DesignFiles.h"
#include "net/TypefaceService.h"
#include "raster/Preview.h"
#include "raster/SealSizes.h"
#include "shop/ShopService.h"
#include "tests/support/DesignFixture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

using namespace velisto;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        fuzz::finding(qPrintable(QStringLiteral("cannot write ") + path));
    std::printf("%s (%lld bytes)\n", qPrintable(path), static_cast<long long>(bytes.size()));
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format, 30))
        fuzz::finding("cannot encode a seed picture");
    return bytes;
}

QByteArray littleEndian16(int v)
{
    QByteArray b(2, '\0');
    b[0] = char(v & 0xFF);
    b[1] = char((v >> 8) & 0xFF);
    return b;
}

// A design with a frame ring, a stroke across and a block of ink outside the ring.
void sampleDesign(DesignState &s, int side, bool square)
{
    test::paintDesign(s, side, square, [side](int x, int y) {
        return std::abs(x - y) < side / 20 || (x < 12 && y < 12);
    });
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    test::RecordingPlatform &platform = fuzz::setUp();
    const QDir root(QString::fromLocal8Bit(argv[1]));
    for (const char *target : {"design_file", "typeface_picture", "design_text", "picture_import", "shop_address"})
        root.mkpath(QLatin1String(target));

    // Design files: every side of the size list the open command takes, round
    // where the side has a round size, else square.
    const QDir designs(root.filePath(QStringLiteral("design_file")));
    for (int side : {250, 280, 310, 340, 370, 400, 460, 520}) {
        const bool square = seal::indexForSide(side, false) < 0;
        DesignState s;
        sampleDesign(s, side, square);
        files::FileDialogState dialogs;
        const QString name = QStringLiteral("%1-%2.png").arg(square ? "square" : "round").arg(side);
        platform.saveAnswers = {designs.filePath(name)};
        files::MenuItem7Click(s, dialogs);
        std::printf("%s\n", qPrintable(designs.filePath(name)));
    }
    {
        DesignState s;
        sampleDesign(s, 24, false);
        files::FileDialogState dialogs;
        platform.saveAnswers = {designs.filePath(QStringLiteral("refused-24.bmp"))};
        files::MenuItem7Click(s, dialogs);
        sampleDesign(s, 250, false);
        writeFile(designs.filePath(QStringLiteral("round-250.jpg")), encoded(s.bmp1, "JPG"));
    }

    // Typeface pictures: the service's reply bodies.
    QTemporaryDir shopData;
    shopserver::ShopService shop(shopData.path());
    const QDir typefaces(root.filePath(QStringLiteral("typeface_picture")));
    struct Ask { int sizeIndex; int typeface; int direction; const char *family; const char *given; };
    for (const Ask &a : {Ask{1, 0, 0, "山田", "花子"}, Ask{0, 2, 1, "佐藤", ""}, Ask{14, 4, 2, "株式", "会社"}}) {
        net::TypefaceQuery q;
        q.familyName = QString::fromUtf8(a.family);
        q.givenName = QString::fromUtf8(a.given);
        q.sizeLabel = seal::sizeLabels()[a.sizeIndex];
        q.typefaceCode = seal::typefaceCode(a.typeface);
        q.directionCode = seal::directionCode(a.direction);
        const QByteArray target = net::typefaceRequestTarget(q);
        const qsizetype mark = target.indexOf('?');
        shopserver::ShopRequest request;
        request.method = "GET";
        request.path = target.left(mark);
        request.query = target.mid(mark + 1);
        const shopserver::ShopReply reply = shop.handle(request);
        if (reply.status != 200)
            fuzz::finding(reply.body.constData());
        const QByteArray sizeByte(1, char(a.sizeIndex));
        writeFile(typefaces.filePath(QStringLiteral("size%1.png").arg(a.sizeIndex)), sizeByte + reply.body);
        if (a.sizeIndex == 0) {
            const QImage picture = QImage::fromData(reply.body);
            // A small BMP: the codec's structure without 170 KB of pixels.
            writeFile(typefaces.filePath(QStringLiteral("size0-small.bmp")), sizeByte + encoded(picture.scaled(32, 32), "BMP"));
            writeFile(typefaces.filePath(QStringLiteral("size0.jpg")), sizeByte + encoded(picture, "JPG"));
        }
    }

    // Design texts: LF rows of a real design, CR LF rows of a small one.
    const QDir texts(root.filePath(QStringLiteral("design_text")));
    for (auto [side, eol] : {std::pair{250, "\n"}, std::pair{40, "\r\n"}}) {
        DesignState s;
        sampleDesign(s, side, side == 40);
        const QByteArray text = bmptostr(s).join(QLatin1String(eol)).toLatin1();
        writeFile(texts.filePath(QStringLiteral("design-%1.txt").arg(side)),
                  littleEndian16(side) + littleEndian16(side) + text);
    }

    // Pictures to import: a dark stroke on a light, uneven ground.
    const QDir pictures(root.filePath(QStringLiteral("picture_import")));
    QImage photo(96, 64, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x) {
            const bool stroke = std::abs(x - 2 * y) < 6;
            photo.setPixel(x, y, stroke ? qRgb(30, 20, 10) : qRgb(200 + x % 40, 190 + y % 50, 180));
        }
    const char steer = char(0x93); // slider 147, zoom in three times, drag
    for (const char *format : {"PNG", "JPG", "BMP", "PPM", "GIF", "XPM", "ICO"}) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!photo.save(&buffer, format))
            continue; // no writer for it here
        writeFile(pictures.filePath(QStringLiteral("photo.%1").arg(QString::fromLatin1(format).toLower())),
                  QByteArray(1, steer) + bytes);
    }

    // Shop address settings: even first byte the environment, odd the settings key.
    const QDir addresses(root.filePath(QStringLiteral("shop_address")));
    const std::pair<const char *, const char *> settings[] = {
        {"local", "127.0.0.1:8470"},     {"name", "shop.example.jp"},   {"name-port", "shop.example.jp:443"},
        {"ipv6", "[::1]:8470"},          {"bare-ipv6", "::1"},          {"user-part", "user@shop.example.jp"},
        {"path", "shop.example.jp/x"},   {"scheme", "https://shop.example.jp"}, {"empty-port", "shop.example.jp:"},
        {"spaces", "  localhost:80  "},  {"empty", ""},
    };
    int n = 0;
    for (const auto &[name, value] : settings) {
        const char source = char(n++ % 2);
        writeFile(addresses.filePath(QString::fromLatin1(name)), QByteArray(1, source) + QByteArray(value));
    }
    return 0;
}
