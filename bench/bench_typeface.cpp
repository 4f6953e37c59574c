// The typeface service's picture: a name of four characters at the largest
// size (480, a 520 x 520 picture), drawn and encoded as the shop answers it
// (the service's handling of the request, on the shop's picture threads).
// Its CPU time is the whole process's, so that work handed to other threads
// counts too. `TypefacePictureRgba32` is the same picture as it was served
// before: drawn on the calling thread and written as a 32-bit PNG at zlib's
// default level.
#include "shop/PictureThreads.h"
#include "shop/ShopService.h"
#include "shop/TypefaceRenderer.h"
#include "tests/support/QtApp.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace velisto::shopserver;

namespace {

// 鈴木 一郎 in the running brush script, top to bottom.
ShopRequest pictureRequest(std::int64_t size)
{
    ShopRequest r;
    r.method = "GET";
    r.path = "syotaiimage2.php";
    r.query = "sei=%E9%88%B4%E6%9C%A8&mei=%E4%B8%80%E9%83%8E&muki=tate&syotai=g&size=" + QByteArray::number(size);
    return r;
}

void prepareFonts()
{
    velisto::test::ensureGuiApp();
    (void)QFontDatabase::families(); // filled on the main thread first, as the shop does
}

void typefacePicture(benchmark::State &state)
{
    prepareFonts();
    QTemporaryDir data;
    ShopService service(data.path());
    const ShopRequest request = pictureRequest(state.range(0));
    PictureThreads threads(1);
    ShopReply reply;
    for (auto _ : state) {
        threads.post([&] { reply = service.handle(request); });
        threads.join();
        benchmark::DoNotOptimize(reply.body.constData());
    }
    if (reply.status != 200)
        state.SkipWithError(reply.body.constData());
    state.counters["bytes"] = double(reply.body.size());
}

void typefacePictureRgba32(benchmark::State &state)
{
    prepareFonts();
    const TypefaceOrder order = typefaceOrderFromQuery(pictureRequest(state.range(0)).query, false, nullptr);
    QByteArray png;
    for (auto _ : state) {
        png.clear();
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        renderTypeface(order).convertToFormat(QImage::Format_RGBA8888).save(&buffer, "PNG");
        benchmark::DoNotOptimize(png.constData());
    }
    state.counters["bytes"] = double(png.size());
}

} // namespace

BENCHMARK(typefacePicture)->Name("TypefacePicture")->Arg(480)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(typefacePictureRgba32)->Name("TypefacePictureRgba32")->Arg(480)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
