#pragma once
// The material window's entries and the fetch of the shop's material list,
// through the window's own HTTP client.
#include "net/BlockingHttpClient.h"
#include "ordering/MaterialEntries.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace velisto::ordering {

class MaterialLister {
public:
    MaterialLister();
    ~MaterialLister();

    QList<MaterialEntry> entries;
    QStringList memo; // the decoded body of the last fetch

    void reset(); // the built-in entries
    // Fetches the list from the shop and appends its entries; raises the
    // error (and changes no entry) when the request fails or the shop answers
    // with a failure status or an empty body.
    void fetch(const QString &host);

private:
    net::BlockingHttpClient &client();
    std::unique_ptr<net::BlockingHttpClient> client_; // cookies kept for the run
};

} // namespace velisto::ordering
