#pragma once
// What a GRBL 1.1 controller says, as the machine's tests read it: its fixed
// lines and the fields of a status report.
#include <string>
#include <utility>
#include <vector>

namespace velisto::test {

using Lines = std::vector<std::string>;

inline const std::string kStartUp = "Grbl 1.1h ['$' for help]";
inline const std::string kUnlock = "[MSG:'$H'|'$X' to unlock]";
inline const std::string kResetToContinue = "[MSG:Reset to continue]";

// The two ways out of a lock and what each answers: homing, and "$X".
inline const std::pair<std::string, Lines> kUnlocks[] = {
    {"$H", {"ok"}},
    {"$X", {"[MSG:Caution: Unlocked]", "ok"}},
};

inline bool startsWith(const std::string &s, const std::string &prefix) { return s.rfind(prefix, 0) == 0; }
inline bool contains(const std::string &s, const std::string &part) { return s.find(part) != std::string::npos; }

// The feed of a status report ("|FS:feed,speed"), mm/min.
inline double feedOf(const std::string &report)
{
    const size_t at = report.find("|FS:");
    return at == std::string::npos ? -1 : std::stod(report.substr(at + 4));
}
// X of a status report's machine position.
inline double xOf(const std::string &report)
{
    const size_t at = report.find("MPos:");
    return at == std::string::npos ? 0 : std::stod(report.substr(at + 5));
}

} // namespace velisto::test
