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

namespace {
// The editor's core after its creation, against a scripted shop that the
// shop address setting names.
struct ScriptedCompose {
    ScriptedCompose()
    {
        qputenv("VELISTO_SHOP_HOST", shop.host().toUtf8());
        core.FormCreate();
    }
    ~ScriptedCompose() { qunsetenv("VELISTO_SHOP_HOST"); }
    const bool app = (test::ensureGuiApp(), true);
    test::RecordingPlatform platform;
    test::ScriptedHttpServer shop;
    EditorCore core;
};
} // namespace

TEST(OversizedPicture, RefusedBeforeDecodingOnBothRoads)
{
    ScriptedCompose session;
    test::RecordingPlatform &platform = session.platform;
    test::ScriptedHttpServer &shop = session.shop;
    EditorCore &core = session.core;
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

// What the message box says when the typeface service refuses: the Part's
// text, the failed exchange, and the reason from the body as one line of
// plain text of bounded length.
TEST(TypefaceRefusal, TheMessageTellsTheServicesReason)
{
    ScriptedCompose session;
    test::RecordingPlatform &platform = session.platform;
    test::ScriptedHttpServer &shop = session.shop;
    EditorCore &core = session.core;
    ASSERT_TRUE(core.Button1Click());
    const QImage before = core.design.bmp1.copy();

    const QString failed = QStringLiteral("Image not found\n127.0.0.1 がエラーを返しました (HTTP %1)");
    const QString a199 = QString(199, QChar(0x3042));
    struct Case {
        QByteArray status;
        QByteArray body;
        QString told;
    };
    const Case cases[] = {
        {"400 Bad Request", "名前は四文字までです\n", failed.arg(400) + "\n名前は四文字までです"},
        {"400 Bad Request", "", failed.arg(400)},
        {"400 Bad Request", " \r\n\t", failed.arg(400)},
        // Markup stays text; line breaks, tabs, escapes and direction marks are spaces.
        {"400 Bad Request", "<b>sei</b>\r\n\tis\x1b[31m \xe2\x80\xaeLatin\n",
         failed.arg(400) + "\n<b>sei</b> is [31m Latin"},
        // At most 200 characters: 199 and the ellipsis.
        {"503 Service Unavailable", QString(1000, QChar(0x3042)).toUtf8(), failed.arg(503) + "\n" + a199 + QChar(0x2026)},
        {"404 Not Found", QString(200, QChar(0x3042)).toUtf8(), failed.arg(404) + "\n" + QString(200, QChar(0x3042))},
        // Not UTF-8: the bytes it cannot read are marked, not dropped silently.
        {"400 Bad Request", "\xff\xfe name", failed.arg(400) + "\n" + QString(2, QChar(0xFFFD)) + " name"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body.left(40).toStdString());
        shop.response = test::ScriptedHttpServer::reply(c.status, "text/plain; charset=utf-8", c.body);
        platform.messages.clear();
        core.Panel7.Edit1 = QStringLiteral("山田");
        EXPECT_FALSE(core.Button1Click());
        EXPECT_EQ(platform.messages, QStringList{c.told});
        EXPECT_EQ(core.design.bmp1, before);
    }
    // Nobody answers: why the connection failed, and no reason line.
    qputenv("VELISTO_SHOP_HOST", "127.0.0.1:1");
    platform.messages.clear();
    EXPECT_FALSE(core.Button1Click());
    EXPECT_EQ(platform.messages,
              QStringList{"Image not found\n127.0.0.1 に接続できませんでした (接続を拒否されました)"});
    qunsetenv("VELISTO_SHOP_HOST");
}
