#pragma once
// A checker of GRBL 1.1 line syntax for the lines the generator writes: the
// line as GRBL's protocol layer sees it (blanks and parenthesised comments
// dropped, upper-cased, at most 79 characters), then the g-code parser's
// rules for the words used here (G0, G1, G92, M3, M5, X, Y, Z, F, S), with
// GRBL's number format (sign, digits, one optional point; no exponent).
#include <QString>
#include <cctype>
#include <optional>
#include <set>
#include <string>

namespace velisto::engraving::test {

class GrblLineChecker {
public:
    // Empty when GRBL accepts the line, else the reason.
    std::string check(const QString &qline)
    {
        const std::string line = qline.toStdString();
        for (unsigned char c : line)
            if (c >= 0x80 || (c < 0x20 && c != '\t'))
                return "not printable ASCII";
        // Protocol layer: comments and blanks out, upper case, length limit.
        std::string block;
        bool inComment = false;
        for (char c : line) {
            if (inComment) {
                if (c == '(')
                    return "nested comment";
                if (c == ')')
                    inComment = false;
                continue;
            }
            if (c == '(') {
                inComment = true;
                continue;
            }
            if (c == ')')
                return "unbalanced comment";
            if (c == ' ' || c == '\t')
                continue;
            block += char(std::toupper(static_cast<unsigned char>(c)));
        }
        if (inComment)
            return "comment not closed";
        if (block.size() > 79)
            return "line overflow";
        if (block.empty())
            return {};
        if (block[0] == '$')
            return block == "$H" ? std::string() : "unsupported system command";

        std::set<char> seen;
        std::optional<int> motion;
        bool nonModal92 = false;
        bool axisWords = false;
        bool feedInBlock = false;
        std::size_t i = 0;
        while (i < block.size()) {
            const char letter = block[i++];
            if (letter < 'A' || letter > 'Z')
                return "expected command letter";
            double value = 0;
            if (!readFloat(block, i, value))
                return std::string("bad number format after ") + letter;
            switch (letter) {
            case 'G': {
                if (value != int(value))
                    return "G command with fraction";
                const int g = int(value);
                if (g == 0 || g == 1) {
                    if (motion || nonModal92)
                        return "modal group violation";
                    motion = g;
                } else if (g == 92) {
                    if (motion || nonModal92)
                        return "modal group violation";
                    nonModal92 = true;
                } else {
                    return "unsupported G command";
                }
                break;
            }
            case 'M': {
                if (value != 3 && value != 5)
                    return "unsupported M command";
                if (seen.count('M'))
                    return "modal group violation";
                seen.insert('M');
                break;
            }
            case 'X':
            case 'Y':
            case 'Z':
            case 'F':
            case 'S':
                if (seen.count(letter))
                    return std::string("word repeated: ") + letter;
                seen.insert(letter);
                if ((letter == 'F' || letter == 'S') && value < 0)
                    return "negative value";
                if (letter == 'F')
                    feedInBlock = true;
                else if (letter != 'S')
                    axisWords = true;
                break;
            default:
                return std::string("unsupported command ") + letter;
            }
        }
        if (nonModal92 && !axisWords)
            return "G92 without axis words";
        if (motion)
            motionMode_ = *motion;
        if (feedInBlock)
            feedSet_ = true;
        if (axisWords && !nonModal92 && motionMode_ == 1 && !feedSet_)
            return "undefined feed rate";
        return {};
    }

private:
    // GRBL's read_float: optional sign, digits with at most one point, at
    // least one digit, nothing else.
    static bool readFloat(const std::string &s, std::size_t &i, double &value)
    {
        bool negative = false;
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
            negative = s[i] == '-';
            ++i;
        }
        bool point = false;
        int digits = 0;
        double v = 0, scale = 1;
        while (i < s.size()) {
            const char c = s[i];
            if (c >= '0' && c <= '9') {
                ++digits;
                if (point) {
                    scale /= 10;
                    v += (c - '0') * scale;
                } else {
                    v = v * 10 + (c - '0');
                }
            } else if (c == '.' && !point) {
                point = true;
            } else {
                break;
            }
            ++i;
        }
        if (digits == 0)
            return false;
        value = negative ? -v : v;
        return true;
    }

    int motionMode_ = 0; // G0 at power-up
    bool feedSet_ = false;
};

} // namespace velisto::engraving::test
