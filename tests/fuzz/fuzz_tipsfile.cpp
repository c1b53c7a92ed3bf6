// The tips file: reading always ends, a tip is never a skipped line nor longer than a tip may be,
// and a file gives no tip exactly when none of its lines is one.

#include "fuzzsupport.h"

#include "welcome/tipsfile.h"

#include <QList>

using namespace korv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    const quint32 start = quint32(in.byte()) << 8 | in.byte();
    const QByteArray text = in.rest();
    TipsFile f;
    f.OpenData(text);
    f.SetOffset(start);
    bool anyTip = false;
    for (const QByteArray &line : QByteArray(text).replace("\r\n", "\n").split('\n')) {
        if (!line.isEmpty() && line.at(0) != ' ' && line.at(0) != '\t' && line.at(0) != ';' && line.at(0) != '\r')
            anyTip = true;
    }
    for (int i = 0; i < 4; ++i) {
        const std::optional<QString> tip = f.NextTip();
        FUZZ_CHECK(tip.has_value() == anyTip, QString::fromUtf8(text.left(200)));
        if (!tip)
            break;
        FUZZ_CHECK(tip->size() <= TipsFile::kMaxTipLength, QString::fromUtf8(text.left(200)));
        FUZZ_CHECK(!tip->startsWith(u';') && !tip->startsWith(u' ') && !tip->startsWith(u'\t'), *tip);
        FUZZ_CHECK(f.Offset() >= 0 && f.Offset() <= text.size(), QString::number(f.Offset()));
    }
    return 0;
}
