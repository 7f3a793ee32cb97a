#pragma once

#include "Clock.h"

// A clock that tests set by hand; each reading advances it by `step` so that
// waits on it end without real time passing.
class FakeClock : public Clock
{
public:
    explicit FakeClock(QDateTime start, qint64 stepMs = 250)
        : m_now(std::move(start)), m_step(stepMs)
    {
        Clock::install(this);
    }
    ~FakeClock() override { Clock::install(nullptr); }

    QDateTime now() const override
    {
        QDateTime value = m_now;
        m_now = m_now.addMSecs(m_step);
        return value;
    }
    void set(const QDateTime& value) { m_now = value; }

private:
    mutable QDateTime m_now;
    qint64 m_step;
};
