#pragma once

#include "MessageService.h"

// What the component's side-by-side benchmarks share: an installation of the
// realistic demonstration data made once and kept, the words searched in it,
// and the timing loop of a call that returns a list.
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <benchmark/benchmark.h>

namespace BenchDemo {

// The searched words, by how many closed tickets hold them.
enum WordKind
{
    Single,   // a word of five letters or more in exactly one ticket
    Percent1, // the words nearest to 1, 4 and 9 % of the closed tickets
    Percent4,
    Percent9,
    WordKinds
};

// One size of demonstration data (seed 1, day 2026-03-14) in an embedded
// installation, kept under CORVANE_BENCH_DATA (default: `defaultFolder` in the
// system's temporary folder) so that later runs start at once. Opened once by
// the component, so that any upgrade is done before measuring.
struct Demo
{
    qint64 closed = 0;
    int open = 0;
    QString folder;
    QString words[WordKinds];
    double shares[WordKinds] = {};
    qint64 vocabulary = 0; // distinct problem words

    Demo(qint64 closedTickets, int openTickets, const QString& defaultFolder);

    QString db() const;
    QString ini() const;
    // "word" 4.0%, for a benchmark's label.
    QString describe(int kind, int decimals = 1) const;

private:
    void make(const QString& wordsFile) const;
};

// Boxes answer themselves with their default button; a benchmark never waits
// for a person, and counts what would have been shown.
class CountingMessages : public MessageService
{
public:
    MsgAnswer show(const MsgBox& box) override
    {
        ++shown;
        return box.defaultButton;
    }
    int shown = 0;
};

// The sizes (closed tickets) a benchmark runs at: the comma-separated list in
// the environment variable `variable`, else `fallback`.
QList<qint64> sizes(const char* variable, const QString& fallback);

// The stored bytes of every value of the closed tickets whose problem holds
// `word` (regardless of case, as the search finds them), as the engine keeps
// them (texts and dates as UTF-8, numbers in their text form), summed by the
// engine itself.
double storedBytes(const Demo& demo, const QString& word);

// The wall time and the rows of a call that returns a list, timed over the
// benchmark's iterations.
struct Timed
{
    int rows = 0;
    double msPerCall = 0;
};

// Runs `call` (returning a list) once per iteration, after one call outside the
// timing when `warm` (a kept connection's cache filled, as a window searching
// again has it); the rows of the last call become the counter "rows".
template <class Call> Timed timeList(benchmark::State& state, Call&& call, bool warm = true)
{
    Timed t;
    if (warm)
        t.rows = call()->rowCount();
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state)
        t.rows = call()->rowCount();
    if (state.iterations() > 0)
        t.msPerCall = double(clock.nsecsElapsed()) / 1e6 / double(state.iterations());
    state.counters["rows"] = t.rows;
    return t;
}

// The texts of a new ticket for the writing benchmarks, under key T-<900000000 + n>
// (far above any demonstration key), as the new-ticket window hands them over.
QStringList newTicket(qint64 n);

} // namespace BenchDemo
