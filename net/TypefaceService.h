#pragma once
// The application's side of the shop's typeface service: the request as the
// service expects it and the fetch of its picture.
#include "net/BlockingHttpClient.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace velisto::net {

struct TypefaceQuery {
    QString familyName;
    QString givenName;
    QString sizeLabel;     // a label of the seal size list ("10.5", "角21")
    QString directionCode; // "tate", "migi", "hidari" or ""
    QString typefaceCode;  // "t", "i", "ko", "r", "ka", "g" or ""
};

// Path and query at the server's root, exactly:
// "syotaiimage2.php?sei=..&mei=..&muki=..&syotai=..&size=.." (the square
// path for a label beginning with "角"); names URL-encoded, the codes and
// the size value (20 x S) as they are. Throws on a malformed size label.
QByteArray typefaceRequestTarget(const TypefaceQuery &query);

// The full URL: "http://" + host + "/" + target.
QByteArray typefaceRequestUrl(const QString &hostWithPort, const TypefaceQuery &query);

// The fixed header fields of the typeface request, in order: user agent,
// connection, content type with its character set, pragma.
QList<QPair<QByteArray, QByteArray>> typefaceHeaderFields();

struct TypefaceImage {
    enum class Outcome {
        Picture,       // image holds the decoded picture (Format_RGBA8888)
        RequestFailed, // no connection, time-out, redirect, any non-success status
        Undecodable,   // a success whose body is no picture; errorText is the decoder's
    };
    Outcome outcome = Outcome::RequestFailed;
    QImage image;
    QString errorText;
    int status = 0; // HTTP status when there was a response
};

// GETs the picture at the URL with the fixed header fields, redirects not
// followed, and the given time-out (the shop's 60000 ms by default), and
// decodes it.
TypefaceImage fetchTypefaceImage(BlockingHttpClient &client, const QByteArray &url,
                                 int timeoutMs = 60000);

// The decoding step alone: a picture from a response body.
TypefaceImage decodeTypefaceBody(const QByteArray &body);

} // namespace velisto::net
