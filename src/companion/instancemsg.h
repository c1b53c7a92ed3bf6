#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace korv {

// wParam codes of the registered message KorvaneMsg.
namespace KorvaneMsgCode {
inline constexpr quint64 ReloadFavorites = 2;   // lParam: the sender's instance id
inline constexpr quint64 ReloadSettings = 3;    // lParam: the sender's instance id
inline constexpr quint64 ReleaseFileOp = 5;     // lParam: a finished operation's record (in-process only)
inline constexpr quint64 Identify = 11;         // answered with kKorvaneIdentification
inline constexpr quint64 ApplyPendingFolder = 12;
} // namespace KorvaneMsgCode

// wParam codes of the maker's family-wide message PellamorMessage.
namespace PellamorMsgCode {
inline constexpr quint64 Close = 1;          // lParam: kProductNumber
inline constexpr quint64 Activate = 3;       // lParam: kActivatePreviousCode
inline constexpr quint64 MayClose = 13;      // lParam: kProductNumber; 1 = yes
inline constexpr quint64 Identify = 14;      // lParam: kProductNumber; 1 = same product
inline constexpr quint64 BringToFront = 32;
inline constexpr quint64 PendingDrop = 33;   // lParam: panel index (low word), drop command (high word)
inline constexpr quint64 HelpPage = 100;
} // namespace PellamorMsgCode

// dwData of the WM_COPYDATA forms; any other value is a terminated UTF-16 path.
namespace CopyDataForm {
inline constexpr quint64 AnsiPath = 1;
inline constexpr quint64 IdList = 3;
inline constexpr quint64 AnsiCommandLine = 4;
inline constexpr quint64 CommandLine = 5;
} // namespace CopyDataForm

// Fixed values that only have to agree between instances.
inline constexpr qint64 kProductNumber = 0x4B;                 // this product in the family message
inline constexpr qint64 kKorvaneIdentification = 0x4B6F7276;   // answer to KorvaneMsg 11
inline constexpr int kActivatePreviousCode = 4;

inline constexpr int kBroadcastTimeoutMs = 5000;
inline constexpr int kRestartProbeTimeoutMs = 1000;

// The ANSI forms came from fixed 260-character buffers; a longer text is refused rather than cut.
inline constexpr int kMaxAnsiChars = 260;

// One message between instances: what a window message carried, addressed to an instance instead
// of a window. `lParam` values that were window handles hold the sender's instance id.
struct InstanceMessage
{
    enum class Kind : quint8 { KorvaneMsg = 1, PellamorMessage = 2, CopyData = 3 };

    Kind kind = Kind::KorvaneMsg;
    quint64 code = 0;   // wParam; dwData for CopyData
    qint64 lParam = 0;
    QByteArray data;    // CopyData payload
    qint64 sender = 0;  // filled in by the sending AppInstance

    [[nodiscard]] static InstanceMessage korvane(quint64 code, qint64 lParam = 0);
    [[nodiscard]] static InstanceMessage pellamor(quint64 code, qint64 lParam = 0);
    [[nodiscard]] static InstanceMessage copyData(quint64 form, const QByteArray &bytes);

    bool is(Kind k, quint64 c) const { return kind == k && code == c; }
    friend bool operator==(const InstanceMessage &, const InstanceMessage &) = default;
};

// Form 5: the command line as UTF-16 little-endian with its terminating zero (2 x length + 2 bytes).
[[nodiscard]] QByteArray copyDataFromCommandLine(const QString &commandLine);

// What a received WM_COPYDATA asks for.
struct CopyDataContent
{
    enum class Kind { PendingFolder, PendingIdList, CommandLine };
    Kind kind = Kind::PendingFolder;
    QString text;        // PendingFolder, CommandLine
    QByteArray idList;   // PendingIdList: the identifier list's bytes, parsed by its own type

    friend bool operator==(const CopyDataContent &, const CopyDataContent &) = default;
};

// Decodes a WM_COPYDATA payload by its form. Nothing when the payload is malformed: empty, an odd
// number of bytes for a UTF-16 form, or an ANSI text longer than kMaxAnsiChars. Texts end at their
// first terminator; a payload without one ends where the data ends.
[[nodiscard]] std::optional<CopyDataContent> decodeCopyData(quint64 form, const QByteArray &data);

} // namespace korv
