#pragma once
// The order: the fragment request for the design's size and the chosen
// material, and the local order page "test.html" that the web page window
// shows and the user submits to the shop.
#include "net/BlockingHttpClient.h"
#include "raster/DesignState.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>

namespace velisto::ordering {

inline constexpr char kOrderPageName[] = "test.html";

// The material window's choice: whether an entry is selected and its code.
struct MaterialChoice {
    bool selected = false;
    QString code;
};

// The order's size key: the size ladder's text of the raster width, "ka" in
// front for a square seal.
QString orderSizeKey(int width, bool square);
QString orderSizeKey(const DesignState &design);

// "upload/inzai2.php?size=KEY", with "&sozai=CODE" when an entry with a
// code is chosen (the code percent-encoded; the key is plain ASCII).
QString fragmentPath(const QString &orderKey, const MaterialChoice &material);

// The nineteen entries of the order page; the fragment and the design text
// keep their own lines, joined by line feeds.
QStringList orderPageLines(const QString &host, const QStringList &fragment, int width, int height,
                           const QStringList &designText);

// The editor's ordering: its own HTTP client (cookies kept for the run) and
// the hidden memos the order is assembled in.
class OrderDesk {
public:
    OrderDesk();
    ~OrderDesk();

    QStringList Memo1; // the order page
    QStringList Memo2; // the design text
    QStringList Memo3; // the order fragment

    // Fetches the fragment, writes the order page into `downloadsDir` and
    // returns its address. Raises the error for the message box when the
    // request fails, the shop answers with a failure status or the file
    // cannot be written; no page is written then.
    QUrl placeOrder(const DesignState &design, const MaterialChoice &material, const QString &host,
                    const QString &downloadsDir);

private:
    std::unique_ptr<net::BlockingHttpClient> client_;
};

} // namespace velisto::ordering
