#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace korv::fuzz {

// Cuts the fuzzer's bytes into the pieces a target needs. A piece ends at a NUL byte, which keeps
// the seed files readable and lets the fuzzer grow each piece on its own.
class Input
{
public:
    Input(const uint8_t *data, size_t size)
        : m_data(reinterpret_cast<const char *>(data), qsizetype(size))
    {
    }

    bool atEnd() const { return m_pos >= m_data.size(); }
    quint8 byte();
    QByteArray piece();
    QString text() { return QString::fromUtf8(piece()); }
    QByteArray rest();

private:
    QByteArray m_data;
    qsizetype m_pos = 0;
};

// A folder of its own for the target's files, made once per process.
QString scratchDir();

[[noreturn]] void fail(const char *condition, const char *file, int line, const QString &detail);

} // namespace korv::fuzz

// Broken invariants abort, so that libFuzzer keeps the input that broke them.
#define FUZZ_CHECK(condition, detail)                                                                  \
    do {                                                                                               \
        if (!(condition))                                                                              \
            ::korv::fuzz::fail(#condition, __FILE__, __LINE__, (detail));                              \
    } while (0)
