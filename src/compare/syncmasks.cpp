/*
 * Builds the one-line summary of a synchronization's four masks, with a link on each mask and a
 * reset or undo link, and swaps the masks with a saved copy when that link is used. The line's
 * reset link depends on the same state that ResetOrUndoMasks changes: a saved copy holding any
 * mask offers undo, otherwise any mask in use offers reset.
 */
#include "compare/syncmasks.h"

#include "htmlctrl/htmlmarkup.h"

namespace korv {

QString SyncMaskLine(const SyncMasks &m, bool haveSavedCopy)
{
    // With an empty mask the link shows the `some` text; otherwise it shows the escaped mask and
    // `some` goes unused, so the non-empty calls pass "".
    const auto part = [](const QString &mask, const char *none, const char *some, int link) -> QString {
        const QString tag = QStringLiteral("a%1").arg(link);
        const QString open = QLatin1Char('<') + tag + QLatin1Char('>');
        const QString close = QStringLiteral("</") + tag + QLatin1Char('>');
        if (mask.isEmpty())
            return QLatin1String(none) + open + QLatin1String(some) + close;
        return QLatin1String(none) + open + HtmlEscape(mask) + close;
    };
    QString line;
    // For example {"*.cpp", "", "", ""} gives "Include files <a1>*.cpp</a1>, exclude <a2>no
    // files</a2>, include <a3>all subfolders</a3>, exclude <a4>no subfolders</a4>. Reset masks."
    line += m[0].isEmpty() ? part(m[0], "Include ", "all files", 1) : part(m[0], "Include files ", "", 1);
    line += m[1].isEmpty() ? part(m[1], ", exclude ", "no files", 2) : part(m[1], ", exclude files ", "", 2);
    line += m[2].isEmpty() ? part(m[2], ", include ", "all subfolders", 3) : part(m[2], ", include subfolders ", "", 3);
    line += m[3].isEmpty() ? part(m[3], ", exclude ", "no subfolders", 4) : part(m[3], ", exclude subfolders ", "", 4);
    line += QLatin1Char('.');
    if (haveSavedCopy)
        line += QStringLiteral(" <a9>Undo reset masks.</a9>");
    else if (AnyMask(m))
        line += QStringLiteral(" <a9>Reset masks.</a9>");
    return line;
}

void ResetOrUndoMasks(SyncMasks &masks, SyncMasks &saved)
{
    // A saved copy holding any mask means the last click was a reset, so this click undoes it.
    // Otherwise the current masks are saved and cleared.
    if (AnyMask(saved)) {
        masks = saved;
        saved = SyncMasks{};
    } else {
        saved = masks;
        masks = SyncMasks{};
    }
}

} // namespace korv
