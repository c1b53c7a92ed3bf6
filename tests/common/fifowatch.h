#pragma once

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace korv::test {

// Notices, off the test's thread, anybody waiting to read a FIFO and lets them go (with end of
// file), so code that wrongly opens it shows as a failed check instead of a test that never ends.
class FifoReaderWatch
{
public:
    explicit FifoReaderWatch(const QByteArray &fifo)
        : m_thread([this, fifo] {
            while (!m_stop) {
                // Opening the writing end without waiting succeeds only while a reader has it open.
                const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    m_readerSeen = true;
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        })
    {
    }
    ~FifoReaderWatch()
    {
        m_stop = true;
        m_thread.join();
    }
    FifoReaderWatch(const FifoReaderWatch &) = delete;
    FifoReaderWatch &operator=(const FifoReaderWatch &) = delete;

    bool ReaderSeen() const { return m_readerSeen; }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_readerSeen{false};
    std::thread m_thread;
};

} // namespace korv::test
