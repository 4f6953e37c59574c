#pragma once
// GRBL 1.1's words as this machine uses them: its status codes, its fixed
// lines and its reading and writing of numbers.
#include <cstddef>
#include <string>

namespace engraver {

// GRBL's status codes ("error:N") used here.
enum Status {
    kOk = 0,
    kExpectedCommandLetter = 1,
    kBadNumberFormat = 2,
    kInvalidStatement = 3,
    kNegativeValue = 4,
    kSettingDisabled = 5,
    kIdleError = 8,
    kSystemLocked = 9,
    kSoftLimitNeedsHoming = 10,
    kLineOverflow = 11,
    kUnsupportedCommand = 20,
    kModalGroupViolation = 21,
    kUndefinedFeedRate = 22,
    kCommandValueNotInteger = 23,
    kAxisCommandConflict = 24,
    kWordRepeated = 25,
    kNoAxisWords = 26,
    kValueWordMissing = 28,
    kAxisWordsExist = 31,
    kUnusedWords = 36,
};

inline constexpr const char *kStartUpLine = "Grbl 1.1h ['$' for help]";
inline constexpr const char *kUnlockMessage = "[MSG:'$H'|'$X' to unlock]";
inline constexpr const char *kResetToContinue = "[MSG:Reset to continue]";

// GRBL's number: an optional sign, digits and one optional '.'; no exponent.
// Returns the characters read from s[i] on (0: no number).
size_t readNumber(const std::string &s, size_t i, double &value);

// A number with a fixed count of decimals, as GRBL prints it.
std::string formatNumber(double v, int decimals);

// Three coordinates as GRBL prints them: "x.xxx,y.yyy,z.zzz".
std::string formatPoint(const double p[3]);

} // namespace engraver
