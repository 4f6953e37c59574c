/*
 * Drives the real forms through their buttons and checks which windows are on screen, what they
 * show and what the recording platform was told. Before each test the fixture creates the forms
 * and shows Main; visible() asks the support helper for the windows on screen. Further tests read
 * the main layout at given sizes, thumbnail pixels after a preview and the name fields chosen per
 * size index. Two tests exchange with a local shop started for them.
 */
#include "app/Application.h"
#include "tests/support/VisibleWindows.h"
#include "platform/Forms.h"
#include "editor/ui/TForm2.h"
#include "editor/ui/TForm_mojiire.h"
#include "app/Tform_assist.h"
#include "tests/support/LocalShop.h"
#include "tests/support/RecordingPlatform.h"
#include "ui_TForm2.h"
#include "ui_TForm_mojiire.h"
#include "ui_Tform_assist.h"

#include <QAction>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <gtest/gtest.h>
#include <set>

using namespace velisto;

namespace {
// platform is declared before app, so it is constructed before app and destroyed after it.
struct Windows : ::testing::Test {
    test::RecordingPlatform platform;
    Application app;
    void SetUp() override
    {
        app.createForms();
        app.showMainWindow();
    }
    std::set<Window> visible() const { return test::visibleWindows(app); }
};
} // namespace

TEST_F(Windows, StartShowsOnlyTheMainWindowWithEightCreated)
{
    // Every index from 0 to kWindowCount-1 must already have its form, though only Main is shown.
    for (int i = 0; i < kWindowCount; ++i)
        EXPECT_NE(app.form(Window(i)), nullptr);
    EXPECT_EQ(visible(), std::set<Window>{Window::Main});
    EXPECT_EQ(form_assist->windowTitle(), "Velisto");
    EXPECT_EQ(Form2->windowTitle(), "Quorvel");
    EXPECT_FALSE(form_assist->ui->Button4->isVisible());
    EXPECT_EQ(form_assist->ui->Button10->text(), "7.アプリを終了する");
    EXPECT_EQ(Form2->core.design.width(), 250);
    EXPECT_TRUE(Form2->core.waku_hanbetsu());
}

TEST_F(Windows, LayoutAtWidth383)
{
    form_assist->resize(383, 610);
    // 383 / 2 = 191.5, rounded half to even to 192, as in the computeMainLayout test.
    EXPECT_EQ(form_assist->ui->Panel1->width(), 192);
    EXPECT_EQ(form_assist->ui->Panel2->width(), 192);
    EXPECT_EQ(form_assist->ui->Image1->width(), form_assist->ui->Image1->height());
    EXPECT_FALSE(form_assist->ui->Button4->isVisible());
    form_assist->resize(900, 300);
    EXPECT_FALSE(form_assist->ui->Button4->isVisible());
    // At 900 by 300 the thumbnail's side is taken from Panel4's height instead of the column
    // width.
    EXPECT_EQ(form_assist->ui->Image1->width(), form_assist->ui->Panel4->height());
}

namespace {
// What the thumbnail shows at a point of the design (raster pixel centre).
QRgb thumbnailAt(double x, double y, int side)
{
    const QImage shown = form_assist->ui->Image1->grab().toImage();
    // Maps the centre of design pixel (x, y) on a raster of side pixels into the grabbed image:
    // 150 wide, x = 125, side = 250 give 150 * 125.5 / 250 = 75.3, column 75.
    return shown.pixel(int(shown.width() * (x + 0.5) / side), int(shown.height() * (y + 0.5) / side));
}
} // namespace

TEST_F(Windows, NameEntryRoundTrip)
{
    // Before any preview the thumbnail shows nothing of the design.
    EXPECT_NE(thumbnailAt(125, 25, 250), qRgb(255, 0, 0));

    QTest::mouseClick(form_assist->ui->Button2, Qt::LeftButton);
    EXPECT_EQ(visible(), std::set<Window>{Window::NameEntry});
    EXPECT_EQ(Form_mojiire->ui->Label1->text(), "姓または名");
    EXPECT_FALSE(Form_mojiire->ui->Edit2->isVisible());

    QTest::mouseClick(Form_mojiire->ui->Button2, Qt::LeftButton); // キャンセル
    EXPECT_EQ(visible(), std::set<Window>{Window::Main});

    QTest::mouseClick(form_assist->ui->Button2, Qt::LeftButton);
    // An empty name is still accepted: the editor opens and exactly one advisory message is shown.
    QTest::mouseClick(Form_mojiire->ui->Button1, Qt::LeftButton); // OK with an empty name
    EXPECT_EQ(visible(), std::set<Window>{Window::Editor});
    EXPECT_EQ(platform.messages,
              QStringList{"同じ印鑑ができないように、線の位置や線を曲げるなど加工してください。"});

    QTest::mouseClick(Form2->ui->Button16, Qt::LeftButton); // 閉じる
    EXPECT_EQ(visible(), std::set<Window>{Window::Main});
    // The thumbnail shows the rendered preview now: the frame ring prints
    // red, the empty middle and the outside of the blank stay white.
    const QImage &bmp5 = Form2->core.design.bmp5;
    ASSERT_EQ(bmp5.size(), QSize(250, 250));
    EXPECT_EQ(bmp5.pixel(125, 25), qRgb(255, 0, 0));
    EXPECT_EQ(bmp5.pixel(125, 125), qRgb(255, 255, 255));
    EXPECT_EQ(bmp5.pixel(0, 0), qRgb(255, 255, 255));
    // bmp5 and the thumbnail are read at the same raster points, so a wrong thumbnail scale shows
    // up as a mismatch.
    EXPECT_EQ(thumbnailAt(125, 25, 250), qRgb(255, 0, 0));
    EXPECT_EQ(thumbnailAt(125, 125, 250), qRgb(255, 255, 255));
}

TEST_F(Windows, EditorCloseInPreviewModeStays)
{
    QTest::mouseClick(form_assist->ui->Button11, Qt::LeftButton);
    EXPECT_EQ(visible(), std::set<Window>{Window::Editor});
    // With previewmode 1 the first close keeps the editor; the second, with nothing else changed
    // by the test, reaches Main.
    Form2->core.design.previewmode = 1;
    QTest::mouseClick(Form2->ui->Button16, Qt::LeftButton);
    EXPECT_EQ(visible(), std::set<Window>{Window::Editor});
    QTest::mouseClick(Form2->ui->Button16, Qt::LeftButton);
    EXPECT_EQ(visible(), std::set<Window>{Window::Main});
}

TEST_F(Windows, CloseBoxesLeadWhereTheMapSays)
{
    QTest::mouseClick(form_assist->ui->Button11, Qt::LeftButton);
    // Closing forms directly must follow the map's close-box rows, which for Editor and NameEntry
    // lead to Main.
    Form2->close();
    EXPECT_EQ(visible(), std::set<Window>{Window::Main});
    QTest::mouseClick(form_assist->ui->Button2, Qt::LeftButton);
    Form_mojiire->close();
    EXPECT_EQ(visible(), std::set<Window>{Window::Main});
}

TEST(NameFields, ThresholdsOverTheSizeIndex)
{
    struct Row { int n; const char *label1; bool two; };
    // Thresholds as the rows show: 2 or less, and -1, one 姓または名 field; 3 to 6 and 10 to 12 two
    // fields; 7 to 9 one 姓 field; 13 and up one 会社名 field.
    const Row rows[] = {
        {-1, "姓または名", false}, {0, "姓または名", false}, {2, "姓または名", false},
        {3, "姓", true},          {6, "姓", true},          {7, "姓", false},
        {9, "姓", false},         {10, "姓", true},         {12, "姓", true},
        {13, "会社名", false},    {14, "会社名", false},
    };
    for (const Row &r : rows) {
        const NameFields f = nameFieldsForSizeIndex(r.n);
        EXPECT_EQ(f.label1, QString::fromUtf8(r.label1)) << r.n;
        EXPECT_EQ(f.two, r.two) << r.n;
        // label2 is 名 in every row, even where only one field is used.
        EXPECT_EQ(f.label2, "名");
    }
}

TEST_F(Windows, TheHiddenOrderEntryPlacesTheOrder)
{
    auto *entry = Form2->findChild<QAction *>("MenuItem24");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), "彫刻申込");
    // Never shown: what holds it stays hidden with the editor on screen.
    QTest::mouseClick(form_assist->ui->Button11, Qt::LeftButton); // "3."
    ASSERT_TRUE(Form2->isVisible());
    // Every object the entry is attached to must be a widget and stay hidden while the editor is
    // on screen.
    const QList<QObject *> holders = entry->associatedObjects();
    ASSERT_FALSE(holders.isEmpty());
    for (QObject *o : holders) {
        auto *w = qobject_cast<QWidget *>(o);
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    }

    // Its operation is the order: the order page is written and shown.
    test::LocalShop shop;
    ASSERT_TRUE(shop.start()) << shop.log.toStdString();
    // Sets the shop address for this scope; the destructor clears it even when an ASSERT below
    // returns early.
    struct ShopHost {
        explicit ShopHost(const QString &host) { qputenv("VELISTO_SHOP_HOST", host.toUtf8()); }
        ~ShopHost() { qunsetenv("VELISTO_SHOP_HOST"); }
    } host(shop.host);
    entry->trigger();
    EXPECT_TRUE(platform.messages.isEmpty()) << platform.messages.join('\n').toStdString();
    EXPECT_EQ(visible(), std::set<Window>{Window::WebPage});
    // The order page is written into the downloads folder and must point at the shop's upload
    // script.
    QFile page(QDir(platform.downloadsDir()).filePath("test.html"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(page.readAll().contains("upload/strtoimg2.php"));
}

// Names the shop will not draw: the message box says "Image not found", the
// failed exchange and the shop's own reason, and the design stays.
TEST_F(Windows, ANameTheShopRefusesIsToldWithItsReason)
{
    test::LocalShop shop;
    ASSERT_TRUE(shop.start()) << shop.log.toStdString();
    qputenv("VELISTO_SHOP_HOST", shop.host.toUtf8());
    // Both names are longer than the four characters a family name may have.
    const char *const reason = "姓は4文字までです（空白を除く）。";
    const char *const names[] = {"山田太郎次", "Yamada"}; // five characters; Latin letters
    for (const char *name : names) {
        SCOPED_TRACE(name);
        // A copy taken per name, so the check below compares with the design as it was before this
        // name.
        const QImage before = Form2->core.design.bmp1.copy();
        platform.messages.clear();
        QTest::mouseClick(form_assist->ui->Button2, Qt::LeftButton); // "2a.文字を入力する"
        Form_mojiire->ui->Edit1->setText(QString::fromUtf8(name));
        QTest::mouseClick(Form_mojiire->ui->Button1, Qt::LeftButton); // OK
        ASSERT_FALSE(platform.messages.isEmpty());
        EXPECT_EQ(platform.messages[0], "Image not found\n127.0.0.1 がエラーを返しました (HTTP 400)\n"
                      + QString::fromUtf8(reason));
        EXPECT_EQ(Form2->core.design.bmp1, before);
        // OK leads to the editor, so closing it returns to Main for the next name's Button2 click.
        QTest::mouseClick(Form2->ui->Button16, Qt::LeftButton); // 閉じる
    }
    qunsetenv("VELISTO_SHOP_HOST");
}
