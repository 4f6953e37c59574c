/*
 * Reads numbers from picture names and builds those names. A number comes from a name's leading
 * decimal digits and is capped at the largest qint64. A name is the decimal number followed by the
 * finished or the unfinished ending.
 */
#include "shop/PictureNames.h"

#include <limits>

namespace velisto::shopserver {

namespace {
constexpr OrderNumber kLargest = std::numeric_limits<OrderNumber>::max();
constexpr std::string_view kPictureEnd = ".png";
constexpr std::string_view kUnfinishedEnd = ".png.tmp";

bool isDigit(char c) { return c >= '0' && c <= '9'; }
} // namespace

std::optional<OrderNumber> leadingNumber(std::string_view text)
{
    if (text.empty() || !isDigit(text.front()))
        return std::nullopt;
    OrderNumber n = 0;
    for (const char c : text) {
        if (!isDigit(c))
            break;
        const int digit = c - '0';
        // Stops before n * 10 + digit passes the largest value: for 9223372036854775808, n is
        // 922337203685477580 at the last digit 8, above (largest - 8) / 10 = 922337203685477579,
        // so the largest is returned.
        if (n > (kLargest - digit) / 10)
            return kLargest;
        n = n * 10 + digit;
    }
    return n;
}

bool isUnfinishedPicture(std::string_view name)
{
    std::size_t digits = 0;
    while (digits < name.size() && isDigit(name[digits]))
        ++digits;
    // substr is clipped at the name's end, so "12.png.t" is not unfinished, while anything after
    // the full ending is allowed.
    return digits > 0 && name.substr(digits, kUnfinishedEnd.size()) == kUnfinishedEnd;
}

std::string pictureName(OrderNumber number) { return std::to_string(number) + std::string(kPictureEnd); }

std::string unfinishedPictureName(OrderNumber number)
{
    return std::to_string(number) + std::string(kUnfinishedEnd);
}

} // namespace velisto::shopserver
