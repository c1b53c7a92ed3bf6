// The finder's search apart from its window, on temporary trees.

#include "../companion/test_fileop_fixture.h"

#include "companion/fileop/names.h"
#include "companion/fileop/textcodec.h"
#include "htmlctrl/htmlmarkup.h"
#include "quickfind/qfsearch.h"
#include "quickfind/qftext.h"
#include "quickfindfixture.h"
#include "testmain.h"

#include <QtTest>

#include <sys/mount.h>

using namespace korv;
using fixture::inFolder;
using fixture::put;
using fixture::FaultHook;
using fixture::WorkDir;

namespace {

QByteArray utf16le(const QString &text)
{
    return EncodeText(text, TextFormat{CSFTF_Unicode, true});
}

QByteArray cp1252(const QString &text)
{
    return EncodeText(text, TextFormat{CSFTF_Unix, false});
}

struct Outcome
{
    std::vector<QfItem> items;
    QfCounters counters;
    QfEnd end = QfEnd::Running;

    // "kind path#occurrence" of each item, paths relative to `root`.
    QStringList lines(const QByteArray &root) const
    {
        QStringList out;
        for (const QfItem &i : items) {
            QByteArray p = i.record.path;
            if (p.startsWith(QByteArray(root + '/')))
                p = p.mid(root.size() + 1);
            out << QStringLiteral("%1 %2#%3").arg(i.record.kind).arg(textFromName(p)).arg(i.record.occurrence);
        }
        return out;
    }
};

Outcome run(const FIF_DATA &data, CoreIO *io = nullptr, std::shared_ptr<QfSearchState> state = {})
{
    if (!state)
        state = std::make_shared<QfSearchState>();
    QfSearch search(data, state, io);
    search.Run();
    QfSearchState::Taken t = state->Take();
    std::vector<QfItem> items;
    for (std::vector<QfItem> &chunk : t.chunks)
        std::move(chunk.begin(), chunk.end(), std::back_inserter(items));
    return {std::move(items), t.counters, t.end};
}

QString linkText(const QString &markup, int link)
{
    const ParsedHtml parsed = ParseHtml(markup);
    QString out;
    for (const HtmlSpan &s : parsed.spans)
        if (s.link == link)
            out += parsed.text.mid(s.start, s.length);
    return out;
}

} // namespace

class TestQfSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The byte search decides "no occurrence" only where the decoded text agrees, and takes the
    // fast way where it can.
    void needleAgreesWithDecodedText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<bool>("found");
        QTest::addColumn<bool>("settled"); // the bytes alone tell there is none

        const QString sz = QStringLiteral("Stra\u00DFe");
        QTest::newRow("ascii exact") << QByteArray("xabcx") << "abc" << true << true << false;
        QTest::newRow("ascii case differs") << QByteArray("xABCx") << "abc" << true << false << true;
        QTest::newRow("ascii ignore case") << QByteArray("xABCx") << "abc" << false << true << false;
        QTest::newRow("ascii ignore case, none") << QByteArray("xAB-Cx \xC3\xA9") << "abc" << false << false << true;
        QTest::newRow("ignore case after near misses") << QByteArray("neeDLneedlE!") << "needle" << false << true << false;
        QTest::newRow("ignore case, near misses only") << QByteArray("needl eedle NEEDL ee") << "needle" << false << false << true;
        QTest::newRow("cp1252 ignore case, none") << cp1252(QStringLiteral("\u00C0BD")) << "abc" << false << false << true;
        QTest::newRow("utf8 sharp s") << (u"die " + sz).toUtf8() << sz << true << true << false;
        QTest::newRow("utf8 sharp s ignore case") << (u"DIE " + sz.toUpper()).toUtf8() << QStringLiteral("\u00DF") << false << false << false;
        QTest::newRow("cp1252 sharp s") << cp1252(u"die " + sz + u" \u00E9") << sz << true << true << false;
        QTest::newRow("cp1252 euro") << cp1252(QStringLiteral("5 \u20AC")) << QStringLiteral("\u20AC") << true << true << false;
        QTest::newRow("cp1252 needle not in code page") << cp1252(QStringLiteral("abc")) << QStringLiteral("\u4E2D") << true << false << true;
        QTest::newRow("dotless i upper-cases to I") << QByteArray("x\xC4\xB1Sx") << "is" << false << true << false;
        QTest::newRow("long s upper-cases to S") << QByteArray("\xC5\xBF") << "S" << false << true << false;
        QTest::newRow("dotless i and long s, needle without i or s") << QByteArray("\xC4\xB1 \xC5\xBF") << "ab" << false << false << true;
        QTest::newRow("punctuation has no case") << QByteArray("@X[ `x{") << "`X[" << false << false << true;
        QTest::newRow("utf16") << utf16le(QStringLiteral("hello World")) << "world" << false << true << false;
        QTest::newRow("match at the very end") << QByteArray("abc") << "bc" << true << true << false;
        QTest::newRow("utf8 bom") << QByteArray("\xEF\xBB\xBFzz") << "zz" << true << true << false;
    }
    void needleAgreesWithDecodedText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, needle);
        QFETCH(bool, matchCase);
        QFETCH(bool, found);
        QFETCH(bool, settled);

        const TextFormat format = DetectTextFormat(bytes);
        QString text;
        QVERIFY(DecodeText(bytes, format, u'.', &text));
        const QfNeedle n(needle, matchCase);
        QCOMPARE(n.Matcher().IndexIn(text, 0) >= 0, found);
        if (found)
            QVERIFY(n.MayOccurIn(bytes, format));
        else if (settled)
            QVERIFY2(!n.MayOccurIn(bytes, format), "the byte search should have settled it");
    }

    // The byte search ignoring case looks at many places at once: a needle of any length must be
    // found at every offset, block edges and the very end included, and a near miss never.
    void ignoreCaseAtEveryOffset()
    {
        for (const QByteArray &word : {QByteArray("q"), QByteArray("Qz"), QByteArray("NeEdLe"), QByteArray("seventeen-letters"),
                                       QByteArray("a needle of thirty-three letters.")}) {
            const QfNeedle needle(QString::fromLatin1(word.toLower()), false);
            QByteArray miss = word;
            miss[miss.size() - 1] = '#';
            for (int at = 0; at <= 70; ++at) {
                const QByteArray hay(at, 'x');
                const QByteArray where = word + " at " + QByteArray::number(at);
                const QByteArray missed = hay + miss + "yy";
                const QByteArray atEnd = hay + word;
                const QByteArray upper = hay + word.toUpper() + QByteArray(at % 19, 'y');
                QVERIFY2(!needle.MayOccurIn(missed, TextFormat{CSFTF_Utf8, false}), where.constData());
                QVERIFY2(needle.MayOccurIn(atEnd, TextFormat{CSFTF_Utf8, false}), where.constData());
                QVERIFY2(needle.MayOccurIn(upper, TextFormat{CSFTF_Ansi, false}), where.constData());
            }
        }
    }

    // The byte search for an ASCII text ignoring case rests on which characters upper-case into
    // ASCII; a new Unicode table in Qt must not change that silently.
    void onlyKnownCharactersUpperCaseToAscii()
    {
        QList<char16_t> found;
        for (char32_t c = 0x80; c <= 0xFFFF; ++c)
            if (QChar(char16_t(c)).toUpper().unicode() < 0x80)
                found << char16_t(c);
        QCOMPARE(found, QList<char16_t>(std::begin(kUpperToAscii), std::end(kUpperToAscii)));
        for (int b = 0x80; b < 0x100; ++b)
            QVERIFY(!found.contains(Cp1252ToUnicode(quint8(b))));
    }

    void occurrenceMarkup_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("pos");
        QTest::addColumn<qsizetype>("length");
        QTest::addColumn<QString>("excerpt"); // after "<a>p</a><br>"

        const QString sixty = QString(60, u'b');
        QTest::newRow("one character each side") << "xABCx" << qsizetype(1) << qsizetype(3) << "<t>x</t><a1>ABC</a1><t>x</t>";
        QTest::newRow("at the start and end") << "abc" << qsizetype(0) << qsizetype(3) << "<a1>abc</a1>";
        QTest::newRow("line ends stop both sides") << "one\r\ntwo abc three\nfour" << qsizetype(9) << qsizetype(3)
                                                  << "<t>two </t><a1>abc</a1><t> three</t>";
        QTest::newRow("NUL stops after") << QStringLiteral("abc d\u0000e") << qsizetype(0) << qsizetype(3) << "<a1>abc</a1><t> d</t>";
        QTest::newRow("fifty each side") << sixty + u"abc" + sixty << qsizetype(60) << qsizetype(3)
                                         << u"<t>" + QString(50, u'b') + u"</t><a1>abc</a1><t>" + QString(50, u'b') + u"</t>";
        QTest::newRow("outside markup escaped") << "<a1>&amp;</a1>" << qsizetype(4) << qsizetype(5)
                                                << "<t>&lt;a1&gt;</t><a1>&amp;amp;</a1><t>&lt;/a1&gt;</t>";
        // A find text of 250 characters leaves room for 10 after it, not 50; one of 260 none.
        QTest::newRow("long find text") << QString(250, u'n') + sixty << qsizetype(0) << qsizetype(250)
                                        << u"<a1>" + QString(250, u'n') + u"</a1><t>" + QString(10, u'b') + u"</t>";
        QTest::newRow("find text fills the room") << u"a" + QString(260, u'n') + u"zz" << qsizetype(1) << qsizetype(260)
                                                  << u"<t>a</t><a1>" + QString(260, u'n') + u"</a1>";
    }
    void occurrenceMarkup()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, pos);
        QFETCH(qsizetype, length);
        QFETCH(QString, excerpt);
        QCOMPARE(OccurrenceMarkup(QStringLiteral("p"), text, pos, length), u"<a>p</a><br>" + excerpt);
    }

    // Escaping can make an item pass its cap: the excerpts give way, never the path, the occurrence
    // or an entity.
    void capKeepsPathOccurrenceAndEntities()
    {
        const QString path = QString(150, u'&');
        const QString text = QString(50, u'<') + u"hit" + QString(50, u'>');
        const QString markup = OccurrenceMarkup(path, text, 50, 3);
        QVERIFY(markup.size() <= kItemTextMax);
        QCOMPARE(linkText(markup, 0), path);
        QCOMPARE(linkText(markup, 1), QStringLiteral("hit"));
        const QString shown = GetHTMLTextStripTags(markup);
        QVERIFY(shown.endsWith(u"hit" + QString(shown.size() - shown.indexOf(u"hit") - 3, u'>')));
        QVERIFY(!markup.contains(QRegularExpression(QStringLiteral("&[a-z]*$|&[a-z]*<"))));
        // Path and occurrence alone past the cap: nothing of them is cut.
        const QString huge = OccurrenceMarkup(QString(1100, u'p'), QStringLiteral("xhitx"), 1, 3);
        QCOMPARE(linkText(huge, 0), QString(1100, u'p'));
        QCOMPARE(linkText(huge, 1), QStringLiteral("hit"));
    }

    // Text mode over a tree: which items come, of which kind, with which occurrence numbers, and
    // what is counted.
    void textSearch()
    {
        WorkDir w;
        const QByteArray r = w.path();
        put(r + "/a.txt", "xABCx");                 // one match ignoring case
        put(r + "/A.txt", "abc");                   // another file, though the same ignoring case
        put(r + "/aaaa.txt", "aaaa abc abc");       // two in one file
        put(r + "/empty.txt", "");                  // neither listed nor counted
        put(r + "/none.txt", "nothing here");
        put(r + "/bin.dat", QByteArray("abc\0\1\2", 6));
        put(r + "/sub/u16.txt", utf16le(QStringLiteral("line1\r\n-ABC-")));
        put(r + "/sub/big.txt", QByteArray(QfSearch::kMaxFileSize, 'a'));
        put(r + "/sub/justfits.txt", QByteArray(QfSearch::kMaxFileSize - 4, ' ') + "abc");
        ::symlink("../", QByteArray(r + "/sub/loop").constData()); // never followed
        ::mkfifo(QByteArray(r + "/fifo").constData(), 0600);        // never opened

        const Outcome o = run(inFolder(r, QStringLiteral("abc")));
        QStringList got = o.lines(r);
        got.sort();
        QCOMPARE(got, QStringList({"0 A.txt#0", "0 a.txt#0", "0 aaaa.txt#0", "0 aaaa.txt#1", "0 sub/justfits.txt#0",
                                   "0 sub/u16.txt#0", "1 sub/big.txt#0", "2 bin.dat#0"}));
        QCOMPARE(o.end, QfEnd::Finished);
        QCOMPARE(o.counters.found, 5u);
        QCOMPARE(o.counters.matches, 6u);
        QCOMPARE(o.counters.skipped, 2u);
        QCOMPARE(o.counters.searched, 6u); // a, A, aaaa, none, u16, justfits
        for (const QfItem &i : o.items) {
            if (i.record.path.endsWith("/a.txt"))
                QCOMPARE(i.markup, QStringLiteral("<a>a.txt</a><br><t>x</t><a1>ABC</a1><t>x</t>"));
            if (i.record.path.endsWith("u16.txt"))
                QCOMPARE(i.markup, QStringLiteral("<a>sub/u16.txt</a><br><t>-</t><a1>ABC</a1><t>-</t>"));
        }
    }

    // Name masks take ";", "|" and "," as separators; subfolders pass their own masks; selected
    // objects narrow the search.
    void scopeAndMasks_data()
    {
        QTest::addColumn<QString>("find");
        QTest::addColumn<QStringList>("masks"); // incl, excl, incl sub, excl sub
        QTest::addColumn<QList<QByteArray>>("files");
        QTest::addColumn<QList<QByteArray>>("folders");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<quint32>("searched");

        const QList<QByteArray> none;
        QTest::newRow("all names") << QString() << QStringList{"", "", "", ""} << none << none
                                   << QStringList{"0 a.txt#0", "0 b.log#0", "0 c.TXT#0", "0 keep/d.txt#0", "0 skip/e.txt#0"} << 5u;
        QTest::newRow("three separators") << QString() << QStringList{"*.txt|*.log,none", "c*", "", ""} << none << none
                                          << QStringList{"0 a.txt#0", "0 b.log#0", "0 keep/d.txt#0", "0 skip/e.txt#0"} << 5u;
        QTest::newRow("subfolder masks") << QString() << QStringList{"", "", "k*;s*", "skip"} << none << none
                                         << QStringList{"0 a.txt#0", "0 b.log#0", "0 c.TXT#0", "0 keep/d.txt#0"} << 4u;
        QTest::newRow("selected files, name mode") << QString() << QStringList{"*.log", "", "", ""}
                                                   << QList<QByteArray>{"a.txt", "b.log"} << none << QStringList{"0 b.log#0"} << 2u;
        // Selected files are searched for a text whatever the masks say.
        QTest::newRow("selected files, text mode") << QStringLiteral("x") << QStringList{"*.log", "", "", ""}
                                                   << QList<QByteArray>{"a.txt"} << none << QStringList{"0 a.txt#0"} << 1u;
        QTest::newRow("selected folder gone") << QString() << QStringList{"", "", "", ""} << none
                                              << QList<QByteArray>{"keep", "gone"}
                                              << QStringList{"0 keep/d.txt#0", "3 gone#0"} << 1u;
        QTest::newRow("selected folder not passing, name mode") << QString() << QStringList{"", "", "s*", ""} << none
                                                                << QList<QByteArray>{"keep", "skip"}
                                                                << QStringList{"0 skip/e.txt#0"} << 1u;
        QTest::newRow("selected folder walked anyway, text mode") << QStringLiteral("x") << QStringList{"", "", "s*", ""}
                                                                  << none << QList<QByteArray>{"keep"}
                                                                  << QStringList{"0 keep/d.txt#0"} << 1u;
    }
    void scopeAndMasks()
    {
        QFETCH(QString, find);
        QFETCH(QStringList, masks);
        QFETCH(QList<QByteArray>, files);
        QFETCH(QList<QByteArray>, folders);
        QFETCH(QStringList, expected);
        QFETCH(quint32, searched);

        WorkDir w;
        const QByteArray r = w.path();
        for (const char *f : {"/a.txt", "/b.log", "/c.TXT", "/keep/d.txt", "/skip/e.txt"})
            put(r + f, "x");
        FIF_DATA d = inFolder(r, find);
        d.inclMask = masks[0];
        d.exclMask = masks[1];
        d.inclSubfolders = masks[2];
        d.exclSubfolders = masks[3];
        d.fileNames = files;
        d.folderNames = folders;
        const Outcome o = run(d);
        QStringList got = o.lines(r);
        got.sort();
        expected.sort();
        QCOMPARE(got, expected);
        QCOMPARE(o.counters.searched, searched);
    }

    // The limit counts items of every kind; only a match that did not fit is taken off the matches.
    void limit_data()
    {
        QTest::addColumn<quint32>("limit");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<quint32>("matches");
        QTest::addColumn<int>("end");

        QTest::newRow("one of two files") << 1u << QStringList{"0 1.txt#0"} << 1u << int(QfEnd::LimitReached);
        QTest::newRow("a skipped item fills it") << 3u << QStringList{"0 1.txt#0", "0 1.txt#1", "2 2.bin#0"} << 2u
                                                << int(QfEnd::LimitReached);
        QTest::newRow("exactly enough") << 4u << QStringList{"0 1.txt#0", "0 1.txt#1", "2 2.bin#0", "0 3.txt#0"} << 3u
                                        << int(QfEnd::Finished);
    }
    void limit()
    {
        QFETCH(quint32, limit);
        QFETCH(QStringList, expected);
        QFETCH(quint32, matches);
        QFETCH(int, end);

        WorkDir w;
        const QByteArray r = w.path();
        put(r + "/1.txt", "ab ab");
        put(r + "/2.bin", QByteArray("ab\0", 3));
        put(r + "/3.txt", "ab");
        FIF_DATA d = inFolder(r, QStringLiteral("ab"));
        d.fileNames = {"1.txt", "2.bin", "3.txt"}; // in this order
        d.limit = limit;
        const Outcome o = run(d);
        QCOMPARE(o.lines(r), expected);
        QCOMPARE(o.counters.matches, matches);
        QCOMPARE(int(o.end), end);
    }

    // Names are outside text: whatever they hold shows literally as the item's link, and the
    // record keeps the exact bytes.
    void hostileNames_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("markup") << QByteArray("<a1>x</a1><br>");
        QTest::newRow("entity") << QByteArray("&amp; &lt;");
        QTest::newRow("newline") << QByteArray("two\nlines");
        QTest::newRow("not utf-8") << QByteArray("caf\xE9");
    }
    void hostileNames()
    {
        QFETCH(QByteArray, name);
        WorkDir w;
        const QByteArray r = w.path();
        put(r + '/' + name, "<hit>");
        for (const QString &find : {QString(), QStringLiteral("<hit>")}) {
            const Outcome o = run(inFolder(r, find));
            QCOMPARE(o.items.size(), size_t(1));
            QCOMPARE(o.items[0].record.path, r + '/' + name);
            QCOMPARE(linkText(o.items[0].markup, 0), textFromName(name));
            if (!find.isEmpty())
                QCOMPARE(linkText(o.items[0].markup, 1), find);
        }
    }

    // What cannot be read becomes a skipped item and the search goes on; root reads anything, so
    // the failures come through the I/O seam.
    void unreadable()
    {
        WorkDir w;
        const QByteArray r = w.path();
        put(r + "/locked/inner.txt", "abc");
        put(r + "/file.txt", "abc");
        put(r + "/ok.txt", "abc");
        FaultHook hook;
        hook.rules << FaultHook::Rule{IoCall::Open, "/locked", 0, EACCES}
                   << FaultHook::Rule{IoCall::Read, "/file.txt", 0, EIO};
        CoreIO io(&hook);
        const Outcome o = run(inFolder(r, QStringLiteral("abc")), &io);
        QStringList got = o.lines(r);
        got.sort();
        QCOMPARE(got, QStringList({"0 ok.txt#0", "3 file.txt#0", "3 locked#0"}));
        for (const QfItem &i : o.items) {
            if (i.record.path.endsWith("locked"))
                QCOMPARE(GetHTMLTextStripTags(i.markup), u"locked\nCannot search the folder. " + QString::fromLocal8Bit(strerror(EACCES)));
            if (i.record.path.endsWith("file.txt"))
                QCOMPARE(GetHTMLTextStripTags(i.markup), u"file.txt\nCannot search the file. " + QString::fromLocal8Bit(strerror(EIO)));
        }
        QCOMPARE(o.counters.skipped, 2u);

        // The search root itself.
        CoreIO failRoot(&hook);
        hook.rules = {FaultHook::Rule{IoCall::Open, r, 0, EACCES}};
        const Outcome root = run(inFolder(r, QStringLiteral("abc")), &failRoot);
        QCOMPARE(root.items.size(), size_t(1));
        QCOMPARE(root.items[0].record.kind, int(QF_SKIP_UNREADABLE));
    }

    // A selected FIFO is never opened for reading (it would block), and a folder bound into itself
    // is not walked again.
    void specialObjects()
    {
        WorkDir w;
        const QByteArray r = w.path();
        ::mkfifo(QByteArray(r + "/fifo").constData(), 0600);
        FIF_DATA d = inFolder(r, QStringLiteral("x"));
        d.fileNames = {"fifo"};
        const Outcome o = run(d);
        QCOMPARE(o.lines(r), QStringList{"3 fifo#0"});

        put(r + "/tree/a.txt", "x");
        QDir().mkpath(QFile::decodeName(r + "/tree/sub/bind"));
        if (::mount(QByteArray(r + "/tree").constData(), QByteArray(r + "/tree/sub/bind").constData(), nullptr, MS_BIND, nullptr) != 0)
            QSKIP("bind mounts need root");
        const auto unmount = qScopeGuard([&] { ::umount2(QByteArray(r + "/tree/sub/bind").constData(), MNT_DETACH); });
        const Outcome loop = run(inFolder(r + "/tree", QStringLiteral("x")));
        QStringList got = loop.lines(r + "/tree");
        got.sort();
        QCOMPARE(got, QStringList({"0 a.txt#0", "3 sub/bind#0"}));
    }

    // A stop request ends the search at the next object: nothing is opened after it.
    void stopsAtOnce()
    {
        WorkDir w;
        const QByteArray r = w.path();
        for (int i = 0; i < 50; ++i)
            put(r + "/f" + QByteArray::number(i), "abc");
        auto state = std::make_shared<QfSearchState>();
        struct StopAfter : IoFaultHook
        {
            std::shared_ptr<QfSearchState> state;
            int opens = 0;
            int fault(IoCall call, const QByteArray &, qint64, qint64 *) override
            {
                if (call == IoCall::Open && ++opens == 5)
                    state->RequestStop();
                return 0;
            }
        } hook;
        hook.state = state;
        CoreIO io(&hook);
        const Outcome o = run(inFolder(r, QStringLiteral("abc")), &io, state);
        QCOMPARE(o.end, QfEnd::Stopped);
        QCOMPARE(hook.opens, 5); // the root and four files
        QCOMPARE(o.items.size(), size_t(3));
    }
};

KORV_TEST_GUILESS_MAIN(TestQfSearch)
#include "test_qfsearch.moc"
