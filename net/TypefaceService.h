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

// The largest typeface picture body taken: a 601 x 601 picture is under
// 1.5 MB in any codec the service uses, so a few MB is far above any seal.
inline constexpr qint64 kTypefaceBodyLimit = 4 << 20;

// The typeface request's policy: the fixed header fields, redirects not
// followed, the shop's 60000 ms as silence limit and as whole-exchange
// deadline, and the picture's body cap.
RequestPolicy typefaceRequestPolicy();

struct TypefaceImage {
    enum class Outcome {
        Picture,       // image holds the decoded picture (Format_RGBA8888)
        RequestFailed, // no connection, time-out, redirect, any non-success status,
                       // a body past the cap
        Undecodable,   // a success whose body is no picture; errorText is the decoder's
        Refused,       // a picture larger than the planes, refused before decoding
    };
    Outcome outcome = Outcome::RequestFailed;
    QImage image;
    QString errorText;
    int status = 0; // HTTP status when there was a response
    QString reason; // what the service said in the body of its refusal (plain text)
};

// GETs the picture at the URL under the typeface request's policy and
// decodes it.
TypefaceImage fetchTypefaceImage(BlockingHttpClient &client, const QByteArray &url,
                                 const RequestPolicy &policy);
// The same with the silence limit and the deadline both set to timeoutMs.
TypefaceImage fetchTypefaceImage(BlockingHttpClient &client, const QByteArray &url,
                                 int timeoutMs = shop::kRequestTimeoutMs);

// The decoding step alone: a picture from a response body, its size read
// from its header first (the picture guard).
TypefaceImage decodeTypefaceBody(const QByteArray &body);

} // namespace velisto::net
