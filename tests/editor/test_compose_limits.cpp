// An oversized picture on the two roads into the design: the typeface
// service's answer to a compose and a design file opened from disk. The same
// header-only PNG is refused by the one picture guard before any decoding,
// each road with its own message, and the design stays as it was.
#include "editor/EditorCore.h"
#include "editor/core/DesignFiles.h"
#include "raster/Bitmap.h"
#include "raster/ColourCode.h"
#include "raster/Normalisers.h"
#include "tests/net/ScriptedHttpServer.h"
#include "tests/support/PngHeader.h"
#include "tests/support/QtApp.h"
#include "tests/support/RecordingPlatform.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velisto;

TEST(OversizedPicture, RefusedBeforeDecodingOnBothRoads)
{
    test::ensureGuiApp();
    test::RecordingPlatform platform;
    test::ScriptedHttpServer shop;
    qputenv("VELISTO_SHOP_HOST", shop.host().toUtf8());

    EditorCore core;
    core.FormCreate();
    ASSERT_TRUE(core.Button1Click()); // the default design, no request
    for (int x = 100; x < 150; ++x)   // some ink, so "as it was" is not the empty seal
        setWordAt(core.design.bmp1, x, 125, colour::kInk);
    MyClearner(core.design);
    core.design.bmp1bak = core.design.bmp1.copy();
    const QImage before = core.design.bmp1.copy();
    const Plane ink = core.design.BmpAry1;
    const Plane material = core.design.BmpAryInzai;

    QTemporaryDir folder;
    for (const int side : {9000, 700}) {
        SCOPED_TRACE(side);
        const QByteArray png = test::pngHeaderOnly(side, side);

        // The compose: the service answers with the picture.
        shop.response = test::ScriptedHttpServer::reply("200 OK", "image/png", png);
        const qsizetype asked = shop.requests.size();
        core.Panel7.Edit1 = QStringLiteral("山田");
        platform.messages.clear();
        bool composed = true;
        EXPECT_NO_THROW(composed = core.Button1Click()); // no decoder error reaches the user
        EXPECT_FALSE(composed);
        EXPECT_EQ(shop.requests.size(), asked + 1);
        EXPECT_EQ(platform.messages, QStringList{QStringLiteral("Image not found")});
        EXPECT_EQ(core.design.bmp1, before);
        EXPECT_EQ(core.design.bmp1bak, before);
        EXPECT_EQ(core.design.BmpAry1, ink);
        EXPECT_EQ(core.design.BmpAryInzai, material);

        // The same bytes as a design file.
        const QString file = QDir(folder.path()).filePath(QStringLiteral("large%1.png").arg(side));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(png);
        out.close();
        platform.messages.clear();
        platform.openAnswers.push_back(file);
        files::FileDialogState dialogs;
        std::optional<files::FileReadResult> opened;
        EXPECT_NO_THROW(opened = files::MenuItem6Click(core.design, dialogs));
        ASSERT_TRUE(opened.has_value());
        EXPECT_FALSE(opened->accepted);
        EXPECT_EQ(platform.messages, QStringList{QStringLiteral("当アプリのファイルではありません")});
        EXPECT_EQ(core.design.bmp1, before);
        EXPECT_EQ(core.design.BmpAry1, ink);
    }
    qunsetenv("VELISTO_SHOP_HOST");
}
