/*
 * Builds the Quick Find texts from string-table formats. It makes the HTML scope line from
 * FIF_DATA and the summary from a search's end and counters. It also makes a plain report with
 * CRLF line ends from those markups and the listed items. fill puts arguments into the formats by
 * position, and QfPlainText strips the markup through ParseHtml for the report.
 */
#include "quickfind/qfreport.h"

#include "companion/fileop/names.h"
#include "companion/strings.h"
#include "htmlctrl/htmlmarkup.h"
#include "quickfind/strids.h"

namespace korv {

namespace {

// Fills the %s, %d, %u and %lu directives of a table text in order; what the arguments hold is
// never read as a directive.
QString fill(const QString &format, const QStringList &args)
{
    // Arguments are used in order, one per directive, and a missing one gives an empty string.
    // "%lu" is checked before the single letters, and any other '%' sequence is copied as is.
    // Example: fill("%s of %lu%%", {"3", "9"}) gives "3 of 9%%".
    QString out;
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] == u'%' && i + 1 < format.size()) {
            qsizetype j = i + 1;
            if (format.mid(j, 2) == QLatin1String("lu"))
                j += 2;
            else if (format[j] == u's' || format[j] == u'd' || format[j] == u'u')
                j += 1;
            else
                j = i;
            if (j != i) {
                out += args.value(next++);
                // i moves to the directive's last character, and the loop's ++i then steps past
                // it.
                i = j - 1;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

// "<tag>first name[, etc.]</tag>" for a list of selected names.
QStringList namesPiece(const QList<QByteArray> &names, const char *manyTag)
{
    // Needs at least one name, since it reads names.first(); both callers check isEmpty first. The
    // five arguments are the count, the open tag, the first name, the etc. text for several names
    // and the close tag; a single name gets green tags and no etc.
    const bool one = names.size() == 1;
    const QString open = one ? QStringLiteral("<green>") : u'<' + QLatin1String(manyTag) + u'>';
    const QString close = one ? QStringLiteral("</green>") : QStringLiteral("</") + QLatin1String(manyTag) + u'>';
    return {QString::number(names.size()), open, HtmlEscape(textFromName(names.first())),
            one ? QString() : ResStr(IDS_QF_SCOPE_ETC), close};
}

} // namespace

QString QfScopeText(const FIF_DATA &d)
{
    // folderPath, when not empty, is used instead of folderName and turned into text.
    const QString where = d.folderPath.isEmpty() ? d.folderName : textFromName(d.folderPath);
    QString s = fill(ResStr(IDS_QF_SCOPE_FOLDER), {QStringLiteral("<green>"), HtmlEscape(where), QStringLiteral("</green>")});
    if (!d.fileNames.isEmpty())
        s += fill(ResStr(IDS_QF_SCOPE_FILES), namesPiece(d.fileNames, "a5"));
    if (!d.folderNames.isEmpty())
        s += fill(ResStr(d.fileNames.isEmpty() ? IDS_QF_SCOPE_FOLDERS : IDS_QF_SCOPE_AND_FOLDERS), namesPiece(d.folderNames, "a6"));
    // The four mask phrases are left out only when files but no folders are selected.
    if (d.fileNames.isEmpty() || !d.folderNames.isEmpty()) {
        const auto mask = [](const QString &m, int withId, int emptyId) {
            return m.isEmpty() ? ResStr(emptyId) : fill(ResStr(withId), {HtmlEscape(m)});
        };
        s += mask(d.inclMask, IDS_QF_SCOPE_INCL, IDS_QF_SCOPE_INCL_ALL);
        s += mask(d.exclMask, IDS_QF_SCOPE_EXCL, IDS_QF_SCOPE_EXCL_NONE);
        s += mask(d.inclSubfolders, IDS_QF_SCOPE_INCL_SUB, IDS_QF_SCOPE_INCL_SUB_ALL);
        s += mask(d.exclSubfolders, IDS_QF_SCOPE_EXCL_SUB, IDS_QF_SCOPE_EXCL_SUB_NONE);
    }
    s += fill(ResStr(IDS_QF_SCOPE_LIMIT), {QString::number(d.limit)});
    s += u'.';
    return s;
}

QString QfSummaryText(int mode, QfEnd end, const QfCounters &c, bool showSkipped)
{
    const int first = end == QfEnd::LimitReached ? IDS_QF_LIMIT_REACHED : end == QfEnd::Stopped ? IDS_QF_STOPPED : IDS_QF_FINISHED;
    // Names mode shows the count of files found; text mode shows the count of matches and passes
    // the files found as an extra argument.
    const quint32 shown = mode == 1 ? c.found : c.matches;
    const bool link = shown != 0;
    const bool skippedLink = c.skipped != 0;
    const bool jumpLink = skippedLink && showSkipped;
    // Link tags become empty strings when their count is zero, so every format place is still
    // filled but no link appears. Example, text mode with 7 matches in 3 files, 10 searched and 2
    // skipped shown: first, <a>, 7, </a>, 3, 10, <a1>, </a1>, <a2>, 2, </a2>.
    QStringList args{ResStr(first), link ? QStringLiteral("<a>") : QString(), QString::number(shown),
                     link ? QStringLiteral("</a>") : QString()};
    if (mode != 1)
        args << QString::number(c.found);
    args << QString::number(c.searched) << (skippedLink ? QStringLiteral("<a1>") : QString())
         << (skippedLink ? QStringLiteral("</a1>") : QString()) << (jumpLink ? QStringLiteral("<a2>") : QString())
         << QString::number(c.skipped) << (jumpLink ? QStringLiteral("</a2>") : QString());
    return fill(ResStr(mode == 1 ? IDS_QF_SUMMARY_NAMES : IDS_QF_SUMMARY_TEXT), args);
}

QString QfPlainText(const QString &markup)
{
    const ParsedHtml parsed = ParseHtml(markup);
    QString out;
    qsizetype from = 0;
    // The character at each break position is dropped and CRLF written in its place: text "ab?cd"
    // with a break at 2 gives "ab", CRLF, "cd".
    for (const qsizetype at : parsed.breaks) {
        out += QStringView(parsed.text).sliced(from, at - from);
        out += QLatin1String("\r\n");
        from = at + 1;
    }
    out += QStringView(parsed.text).sliced(from);
    return out;
}

QString QfReportText(const QString &findText, bool matchCase, const QString &scopeMarkup, const QStringList &items,
                     const QString &statusMarkup)
{
    // A 64-dash rule comes before each item and before the status.
    static const QString kRule(64, u'-');
    const QString crlf = QStringLiteral("\r\n");
    QString r = ResStr(IDS_QF_REPORT_TITLE) + crlf;
    if (findText.isEmpty())
        r += ResStr(IDS_QF_REPORT_FIND_FILES) + crlf;
    else
        r += fill(ResStr(IDS_QF_REPORT_FIND_TEXT),
                  {findText, ResStr(matchCase ? IDS_QF_REPORT_MATCH_CASE : IDS_QF_REPORT_IGNORE_CASE)}) + crlf;
    r += QfPlainText(scopeMarkup) + crlf;
    for (const QString &item : items)
        r += kRule + crlf + QfPlainText(item) + crlf;
    r += kRule + crlf + QfPlainText(statusMarkup) + crlf;
    return r;
}

} // namespace korv
