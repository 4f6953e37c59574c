#pragma once
// The engraving machine's line protocol: every line is 8-bit text followed by
// one carriage return, except the stop byte.
namespace velisto::machine {

inline constexpr char kLineEnd = '\r';
inline constexpr char kReplyEnd = '\n';
inline constexpr int kMaxReplyBytes = 1024;
inline constexpr char kStopByte = 0x18;

inline constexpr char kSettings[] = "$$";   // sent once after connecting
inline constexpr int kSettingsReplies = 3;  // replies read after "$$"
inline constexpr char kHome[] = "$H";
// Blank mounting: "G92 X-" X " Y-" Y "Z" Z, then these two.
inline constexpr char kOriginPrefixX[] = "G92 X-";
inline constexpr char kOriginPrefixY[] = " Y-";
inline constexpr char kOriginPrefixZ[] = "Z";
inline constexpr char kGoWorkOriginXY[] = "G0 X0 Y0";
inline constexpr char kGoWorkOriginZ[] = "G0 Z0";
inline constexpr char kBladeUp[] = "G0 Z0.5";

// Serial Port Profile service of the engraver.
inline constexpr char kSerialPortServiceUuid[] = "{00001101-0000-1000-8000-00805F9B34FB}";

} // namespace velisto::machine
