#pragma once
// A PNG file that is little more than its header: signature, IHDR of the
// given size (8-bit RGBA), one IDAT with the first few bytes of image data
// and IEND, every chunk with its true CRC. Its size reads back; decoding it
// fails for want of the rest of the image data.
#include <QByteArray>
#include <QtEndian>

#include <cstdint>

namespace velisto::test {

inline std::uint32_t crc32(const QByteArray &bytes)
{
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char ch : bytes) {
        c ^= static_cast<std::uint8_t>(ch);
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

inline QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    auto be32 = [](std::uint32_t v) {
        QByteArray b(4, '\0');
        qToBigEndian(v, b.data());
        return b;
    };
    return be32(std::uint32_t(data.size())) + type + data + be32(crc32(type + data));
}

inline QByteArray pngHeaderOnly(int width, int height)
{
    QByteArray ihdr(13, '\0');
    qToBigEndian(std::uint32_t(width), ihdr.data());
    qToBigEndian(std::uint32_t(height), ihdr.data() + 4);
    ihdr[8] = 8; // bit depth
    ihdr[9] = 6; // RGBA
    const QByteArray zlibStream = qCompress(QByteArray(16, '\0')).mid(4); // without Qt's length prefix
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + pngChunk("IDAT", zlibStream)
        + pngChunk("IEND", {});
}

} // namespace velisto::test
