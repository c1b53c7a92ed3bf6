#pragma once

#include <QString>

namespace korv {

inline constexpr char kSingleInstanceEventName[] = "KORVANE_EVENT_SINGLE_INSTANCE";

// The single-instance signal. Every live instance holds a shared lock on one file in the instance
// folder for as long as this object lives; creating it reports whether any other process (or
// object) already held one. The kernel drops the lock of a process that dies, so a crashed
// instance never counts, and the lock is never waited on: its existence is the whole signal.
class SingleInstanceEvent
{
public:
    SingleInstanceEvent();
    ~SingleInstanceEvent();
    SingleInstanceEvent(const SingleInstanceEvent &) = delete;
    SingleInstanceEvent &operator=(const SingleInstanceEvent &) = delete;

    // True when another instance held the signal at the moment this one was created.
    bool anotherInstance() const { return m_another; }
    // False when the instance folder could not be used; this process then behaves as the only one.
    bool isValid() const { return m_fd >= 0; }

private:
    int m_fd = -1;
    bool m_another = false;
};

} // namespace korv
