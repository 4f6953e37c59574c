#pragma once
// What the application and the shop server say to each other: paths, query
// keys, fixed header values and formats. The one place both sides take them from.
#include "raster/DesignText.h"

#include <QString>

namespace velisto::shop {

// Typeface service (plain HTTP at the root of the shop host).
inline constexpr char kTypefaceRoundPath[] = "syotaiimage2.php";
inline constexpr char kTypefaceSquarePath[] = "syotaiimagekaku2.php";
// Query keys, in the order the request carries them.
inline constexpr char kKeyFamilyName[] = "sei";
inline constexpr char kKeyGivenName[] = "mei";
inline constexpr char kKeyDirection[] = "muki";
inline constexpr char kKeyTypeface[] = "syotai";
inline constexpr char kKeySize[] = "size";

// Fixed header fields of the typeface request.
inline constexpr char kTypefaceUserAgent[] =
    "Mozilla/5.0 (Windows NT 6.1; WOW64; rv:12.0) Gecko/20100101 Firefox/12.0";
inline constexpr char kTypefaceConnection[] = "keep-alive";
inline constexpr char kTypefaceContentType[] = "application/x-www-form-urlencoded; charset=utf-8";
inline constexpr char kTypefacePragma[] = "no-cache";

// Material list, explanation pages and order fragments (HTTPS on a real host).
inline constexpr char kMaterialPath[] = "upload/inzai2.php";
inline constexpr char kKeyMaterial[] = "sozai"; // material code
inline constexpr char kKeyOrderSize[] = "size"; // size key, "ka" in front for a square seal
inline constexpr char kSquareSizePrefix[] = "ka";
// Material list record: display text ":" material code ":" size key ","
inline constexpr char kRecordFieldSeparator = ':';
inline constexpr char kRecordEnd = ',';
inline constexpr char kTextEncoding[] = "Shift_JIS";

// Order submission (posted by the web view from the order page).
inline constexpr char kOrderPath[] = "upload/strtoimg2.php";
inline constexpr char kFieldMachine[] = "machine";
inline constexpr char kMachineValue[] = "android";
inline constexpr char kFieldWidth[] = "width";
inline constexpr char kFieldHeight[] = "height";
inline constexpr char kFieldText[] = "txt";

// Cart page.
inline constexpr char kCartPath[] = "acart/setcook.cgi";

// Time-out of the shop's blocking requests, in milliseconds.
inline constexpr int kRequestTimeoutMs = 60000;

// The design text's letters, one per pixel, as the order form carries them.
inline constexpr char kTextInk = designtext::kInk;
inline constexpr char kTextEmpty = designtext::kEmpty;
inline constexpr char kTextInkFrame = designtext::kInkFrame;
inline constexpr char kTextFrame = designtext::kFrame;
inline constexpr char kTextInkOutside = designtext::kInkOutside;
inline constexpr char kTextOutside = designtext::kOutside;
inline constexpr const char *kTextAlphabet = designtext::kAlphabet;

// The shop address setting: host with port. The default is the local server.
inline constexpr char kDefaultShopHost[] = "127.0.0.1:8470";
inline constexpr int kDefaultShopPort = 8470;

} // namespace velisto::shop
