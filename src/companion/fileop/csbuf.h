#pragma once

#include <QtGlobal>

#include <cstdlib>
#include <utility>

namespace korv {

// An owned, page-aligned byte buffer of a fixed capacity. Aligned so that the kernel can move
// whole pages when copying through it.
class CSBuf
{
public:
    CSBuf() = default;
    explicit CSBuf(qsizetype capacity) { Alloc(capacity); }
    ~CSBuf() { std::free(m_data); }
    CSBuf(const CSBuf &) = delete;
    CSBuf &operator=(const CSBuf &) = delete;
    CSBuf(CSBuf &&other) noexcept
        : m_data(std::exchange(other.m_data, nullptr)), m_capacity(std::exchange(other.m_capacity, 0))
    {
    }

    // Replaces the buffer by one of `capacity` bytes; false (and empty) when memory is short.
    bool Alloc(qsizetype capacity)
    {
        std::free(m_data);
        m_data = nullptr;
        m_capacity = 0;
        if (capacity <= 0)
            return false;
        const qsizetype rounded = (capacity + kAlign - 1) / kAlign * kAlign;
        m_data = static_cast<char *>(std::aligned_alloc(kAlign, size_t(rounded)));
        if (!m_data)
            return false;
        m_capacity = capacity;
        return true;
    }

    char *data() { return m_data; }
    const char *data() const { return m_data; }
    qsizetype capacity() const { return m_capacity; }
    bool isNull() const { return m_data == nullptr; }

private:
    static constexpr qsizetype kAlign = 4096;
    char *m_data = nullptr;
    qsizetype m_capacity = 0;
};

} // namespace korv
