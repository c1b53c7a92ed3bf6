/*
 * Turns what the details view shows into delimited text and into the bytes of a List file.
 * ReadListTable takes a snapshot of the visible column titles and row texts in on-screen order.
 * BuildListText formats that snapshot with the options. ListFileBytes encodes the result as UTF-16
 * with a byte order mark. FromRecord and ToRecord pack the options into the List record's bit
 * fields and flags.
 */
#include "fileops/listtext.h"

#include "companion/folderview/folderview.h"
#include "settings/listopts.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSysInfo>
#include <QTreeView>

#include <cstring>

namespace korv {

namespace {

constexpr int kMaxColumns = 32;
constexpr int kMaxCell = 255;
// Caps enforced by BuildListText: the number of columns, the characters per cell and the
// characters per line.
constexpr int kMaxLine = 2047;

// Line breaks and tabs become spaces before truncation. A cell ending up as "a b" thus keeps the
// same length, rather than counting characters that would later break the row.
QString cell(QString text, int limit)
{
    // One object stays one row and one field, whatever its name holds.
    for (QChar &c : text) {
        if (c == u'\r' || c == u'\n' || c == u'\t')
            c = u' ';
    }
    return text.left(limit);
}

} // namespace

ListTextOptions ListTextOptions::FromRecord(const ListOpts &opts)
{
    const quint32 f = opts.Flags();
    ListTextOptions o;
    // The three fields share one flag word: the name limit sits in the low byte, the qualifier is
    // shifted down by 8 and the delimiter by 12.
    o.nameLimit = int(f & ListOpts::kFieldLow8);
    o.qualifier = int((f & ListOpts::kFieldMid4) >> 8);
    o.delimiter = int((f & ListOpts::kFieldHigh4) >> 12);
    o.allRows = opts.IsOn(16);
    o.header = opts.IsOn(ListOpts::kBit17);
    o.limitName = opts.IsOn(18);
    o.columns = opts.Num(ListOpts::ListColumns);
    return o;
}

void ListTextOptions::ToRecord(ListOpts &opts) const
{
    // Each value is clamped before shifting, so an out-of-range number cannot spill into a
    // neighbouring field. A qualifier of 1, for example, is stored as 1 << 8.
    opts.SetBits(ListOpts::kFieldLow8, quint32(qBound(0, nameLimit, 255)));
    opts.SetBits(ListOpts::kFieldMid4, quint32(qBound(0, qualifier, 15)) << 8);
    opts.SetBits(ListOpts::kFieldHigh4, quint32(qBound(0, delimiter, 15)) << 12);
    opts.Set(BoolOpts::Mask(16), allRows);
    opts.Set(BoolOpts::Mask(ListOpts::kBit17), header);
    opts.Set(BoolOpts::Mask(18), limitName);
    opts.SetNum(ListOpts::ListColumns, columns);
}

ListTable ReadListTable(const FolderView &view, bool allRows)
{
    ListTable t;
    const QHeaderView *header = view.detailsView()->header();
    const QAbstractItemModel *model = view.detailsView()->model();
    QList<int> columns;
    // Walking visual positions and mapping each to its logical column keeps the user's column
    // order. Hidden columns are skipped for both titles and cells, so titles and row texts stay
    // aligned.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical < 0 || header->isSectionHidden(logical))
            continue;
        columns << logical;
        t.titles << model->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    const QItemSelectionModel *selection = view.selectionModel();
    const int rowCount = model->rowCount();
    for (int row = 0; row < rowCount; ++row) {
        // Selection is tested per row with the root as parent, so only top-level rows of the model
        // are listed.
        if (!allRows && !selection->isRowSelected(row, QModelIndex()))
            continue;
        QStringList texts;
        texts.reserve(columns.size());
        for (int c : std::as_const(columns))
            texts << model->index(row, c).data(Qt::DisplayRole).toString();
        t.rows << texts;
    }
    return t;
}

QString BuildListText(const ListTable &table, const ListTextOptions &o)
{
    if (table.rows.isEmpty())
        return {};
    static const QChar delimiters[] = {u'\t', u';', u',', u' '};
    // A delimiter index outside 0..3 falls back to tab, as does a qualifier index other than 0 or
    // 1 falling back to none.
    const QChar delimiter = o.delimiter >= 0 && o.delimiter <= 3 ? delimiters[o.delimiter] : QChar(u'\t');
    const QString qualifier = o.qualifier == 0 ? QStringLiteral("\"") : o.qualifier == 1 ? QStringLiteral("'") : QString();
    // With a qualifier, two characters are kept free so that a quoted cell still fits 255.
    const int cellLimit = qualifier.isEmpty() ? kMaxCell : kMaxCell - 2;
    // The column mask is 32 bits wide, so columns past the 32nd can never be selected and are cut
    // here.
    const int columns = qMin<int>(int(table.titles.size()), kMaxColumns);

    // Appends one line to `out`; false when every cell of it is empty.
    QString field;
    const auto appendLine = [&](QString &out, const QStringList &texts, bool isHeader) {
        const qsizetype start = out.size();
        bool first = true;
        bool allEmpty = true;
        for (int i = 0; i < columns; ++i) {
            if (!(o.columns & (1u << i)))
                continue;
            QString text = texts.value(i);
            // The name limit applies only to the first column of data rows, never to the header.
            if (!isHeader && i == 0 && o.limitName)
                text.truncate(qBound(0, o.nameLimit, 255));
            text = cell(std::move(text), cellLimit);
            if (!text.isEmpty())
                allEmpty = false;
            field.clear();
            if (!first)
                field += delimiter;
            field += qualifier;
            field += text;
            field += qualifier;
            // A field that would push the line past 2047 characters ends the line, and every field
            // after it is dropped too. For example, with 2040 characters already in the line, a
            // 10-character field makes 2050 and stops the loop.
            if (out.size() - start + field.size() > kMaxLine)
                break;
            out += field;
            first = false;
        }
        return !allEmpty;
    };

    QString text;
    text.reserve(qsizetype(table.rows.size()) * 64);
    const QLatin1String lineEnd("\r\n");
    bool any = false;
    if (o.header) {
        appendLine(text, table.titles, true);
        // The header counts as a line only if it produced text, so no leading CR LF appears when
        // every column is masked out.
        any = !text.isEmpty();
    }
    for (const QStringList &row : table.rows) {
        // The mark lets an empty row take back the CR LF written for it as well as its qualifiers.
        const qsizetype mark = text.size();
        if (any)
            text += lineEnd;
        // A row with nothing to show would only glue its qualifiers to the next row.
        if (appendLine(text, row, false))
            any = true;
        else
            text.truncate(mark);
    }
    return text;
}

QByteArray ListFileBytes(const QString &text)
{
    // Two bytes for the mark plus two per UTF-16 code unit. size() counts code units, so surrogate
    // pairs fit.
    QByteArray bytes(2 + text.size() * 2, Qt::Uninitialized);
    char *out = bytes.data();
    *out++ = '\xFF';
    *out++ = '\xFE';
    // On little-endian hosts the string's UTF-16 buffer already has the file's byte order and is
    // copied whole. Otherwise each unit is written low byte first.
    if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        std::memcpy(out, text.utf16(), size_t(text.size()) * 2);
    } else {
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            *out++ = char(u & 0xFF);
            *out++ = char(u >> 8);
        }
    }
    return bytes;
}

} // namespace korv
