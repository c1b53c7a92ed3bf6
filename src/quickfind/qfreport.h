#pragma once

#include "quickfind/fifdata.h"
#include "quickfind/qfsearch.h"

#include <QString>
#include <QStringList>

namespace korv {

// The scope line: where the search looks and with which masks and limit, its parts as links
// 1 to 7. Names and masks are escaped.
QString QfScopeText(const FIF_DATA &data);

// The summary line at the end of a search (mode 1 names, 2 text).
QString QfSummaryText(int mode, QfEnd end, const QfCounters &counters, bool showSkipped);

// The text of an item or line as the report writes it: markup line breaks become CR LF, tags go,
// entities are decoded; a line break inside a name stays as the name has it.
QString QfPlainText(const QString &markup);

// The whole report, every line ended by CR LF. `items` are the markups of the items shown.
QString QfReportText(const QString &findText, bool matchCase, const QString &scopeMarkup,
                     const QStringList &items, const QString &statusMarkup);

} // namespace korv
