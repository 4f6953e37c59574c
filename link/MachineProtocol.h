#pragma once
// The engraving machine's words: every line the link sends is 8-bit text
// followed by one carriage return, except the stop byte, which goes alone.
// The replies the session tells apart are here too.
namespace velisto::machine {

inline constexpr char kLineEnd = '\r';
inline constexpr char kReplyEnd = '\n';
inline constexpr int kMaxReplyBytes = 1024;
inline constexpr char kStopByte = 0x18;
// Realtime bytes: never part of a line, never in the receive buffer.
inline constexpr char kStatusQuery = '?'; // answered at once by one status line

inline constexpr char kSettings[] = "$$"; // sent once after connecting
inline constexpr char kHome[] = "$H";
// Out of an alarm without homing (a machine with homing off).
inline constexpr char kUnlock[] = "$X";
// Blank mounting: "G92 X-" X " Y-" Y "Z" Z, then these two.
inline constexpr char kOriginPrefixX[] = "G92 X-";
inline constexpr char kOriginPrefixY[] = " Y-";
inline constexpr char kOriginPrefixZ[] = "Z";
inline constexpr char kGoWorkOriginXY[] = "G0 X0 Y0";
inline constexpr char kGoWorkOriginZ[] = "G0 Z0";
inline constexpr char kBladeUp[] = "G0 Z0.5";
inline constexpr char kSpindleOff[] = "M5";

// The machine set-up file "inzaiset.nc": home, a fixed work origin, go there.
inline constexpr char kSetupOrigin[] = "G92 X-20.0 Y-20.0 Z2.0";
inline constexpr char kSetupGoXY[] = "G0X0Y0";
inline constexpr char kSetupGoZ[] = "G0Z0";

// Replies: "ok" accepts the line sent, a line beginning "error" refuses it,
// a line beginning "ALARM" reports an alarm; any other line is a message.
inline constexpr char kReplyOk[] = "ok";
inline constexpr char kReplyErrorPrefix[] = "error";
inline constexpr char kReplyAlarmPrefix[] = "ALARM";
// The machine's start-up line ("Grbl 1.1h ['$' for help]") after a reset,
// and the message of a machine that stays locked until it is homed.
inline constexpr char kStartupPrefix[] = "Grbl ";
inline constexpr char kUnlockMessage[] = "[MSG:'$H'|'$X' to unlock]";
// After a hard or soft limit the machine takes a reset only once it has said this.
inline constexpr char kResetToContinue[] = "[MSG:Reset to continue]";
// "$H" refused: homing is off ($22=0).
inline constexpr char kHomingDisabled[] = "error:5";
// A status line: "<" state ("Idle", "Run", "Hold:0", "Door:1" ...) then
// "|"-separated fields, ">".
inline constexpr char kStatusOpen = '<';
inline constexpr char kStatusClose = '>';
// A reply holding this marker is logged from behind it.
inline constexpr char kReplyRxMarker[] = "RX:";

// Serial Port Profile service of the engraver.
inline constexpr char kSerialPortServiceUuid[] = "{00001101-0000-1000-8000-00805F9B34FB}";

} // namespace velisto::machine
