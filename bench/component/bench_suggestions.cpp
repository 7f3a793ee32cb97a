// The suggestions while a problem is typed, side by side with the search for
// a word in about 1 % of the closed tickets, on kept Jobs objects of their own
// (as the new-ticket window keeps them), interleaved round by round in one
// run, at 100,000 and 1,000,000 closed tickets of the realistic demonstration
// data; then the ratio of the medians and the machine's load.
//
// And the suggestions' quality: for closed tickets spread over the data, a
// problem copied from the ticket with a few words changed (two words taken
// from another ticket's problem in place of two of its own, one left out) is
// typed; counted is how often that ticket comes first, how often a ticket
// with the very same problem does (the generator repeats short problems),
// and how often it is among the ten.
//
// CORVANE_ENGINE_SIZES chooses the sizes (default "100000,1000000"),
// CORVANE_SUGGEST_SAMPLES the copied problems per size (default 300).
#include "BenchDemo.h"
#include "Jobs.h"
#include "Recordset.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

using BenchDemo::Demo;

constexpr int OpenTickets = 500;
constexpr int Rounds = 5;
constexpr int ProblemWords = 40;

struct Size
{
    std::unique_ptr<Demo> demo;
    std::unique_ptr<Jobs> suggest;                 // the window's suggestions
    std::unique_ptr<Jobs> search;                  // the window's searches
    QString problem;                               // 40 words of closed tickets' problems
    std::vector<double> suggestMs, searchMs;       // wall time per call
    std::vector<double> suggestCpuMs, searchCpuMs; // processor time of the calling thread
    int suggested = 0, found = 0;
};

std::map<qint64, Size>& sizes()
{
    static std::map<qint64, Size> all;
    return all;
}

QVariant column(const Jobs::List& list, const char* name)
{
    if (!list || list->isEmpty())
        return {};
    list->MoveFirst();
    return list->value(QString::fromLatin1(name));
}

// The problem of closed ticket `number`, empty when it is open or missing.
QString closedProblem(Jobs& jobs, qint64 number)
{
    const Jobs::List list = jobs.LoadTicket(QStringLiteral("T-%1").arg(number));
    if (column(list, "Status").toString() != QLatin1String("CLOSED"))
        return {};
    return column(list, "Problem").toString();
}

QStringList wordsOf(const QString& text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return text.split(blanks, Qt::SkipEmptyParts);
}

// Ticket numbers spread evenly over the data, the same in every run.
qint64 spread(int i, qint64 closed)
{
    return 1 + (qint64(i) * 7919 * 104729) % closed;
}

Size& prepare(qint64 closed)
{
    Size& s = sizes()[closed];
    if (s.demo)
        return s;
    s.demo = std::make_unique<Demo>(closed, OpenTickets, QStringLiteral("corvane-bench-engine"));
    Jobs::setProgramFolder(s.demo->folder);
    s.suggest = std::make_unique<Jobs>();
    s.search = std::make_unique<Jobs>();
    QStringList words;
    for (int i = 1; words.size() < ProblemWords; ++i)
        words += wordsOf(closedProblem(*s.suggest, spread(i, closed)));
    s.problem = words.mid(0, ProblemWords).join(QLatin1Char(' '));
    // Warm, as a window that has suggested and searched once is.
    s.suggest->SuggestTickets(s.problem);
    s.search->SearchProblem(s.demo->words[BenchDemo::Percent1]);
    return s;
}

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Wall and processor time per call of `call`, which returns a list.
template <class Call> BenchDemo::Timed timed(benchmark::State& state, Call&& call, double& cpuMs)
{
    const double cpu = threadCpuMs();
    const BenchDemo::Timed t = BenchDemo::timeList(state, call, false);
    cpuMs = state.iterations() > 0 ? (threadCpuMs() - cpu) / double(state.iterations()) : 0;
    return t;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void timeSuggest(benchmark::State& state, qint64 closed)
{
    Size& s = prepare(closed);
    Jobs::setProgramFolder(s.demo->folder);
    double cpu = 0;
    const BenchDemo::Timed t = timed(
        state, [&] { return s.suggest->SuggestTickets(s.problem); }, cpu);
    s.suggestMs.push_back(t.msPerCall);
    s.suggestCpuMs.push_back(cpu);
    s.suggested = t.rows;
    state.SetLabel(QStringLiteral("%1 words").arg(ProblemWords).toStdString());
}

void timeSearch(benchmark::State& state, qint64 closed)
{
    Size& s = prepare(closed);
    Jobs::setProgramFolder(s.demo->folder);
    const QString word = s.demo->words[BenchDemo::Percent1];
    double cpu = 0;
    const BenchDemo::Timed t = timed(
        state, [&] { return s.search->SearchProblem(word); }, cpu);
    s.searchMs.push_back(t.msPerCall);
    s.searchCpuMs.push_back(cpu);
    s.found = t.rows;
    state.SetLabel(s.demo->describe(BenchDemo::Percent1).toStdString());
}

QString load()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

// The words offered for the 1 % word with two neighbours swapped, which
// finds nothing: the median of five calls after one outside the timing.
void nearWords(qint64 closed)
{
    Size& s = prepare(closed);
    Jobs::setProgramFolder(s.demo->folder);
    QString typed = s.demo->words[BenchDemo::Percent1];
    std::swap(typed[2], typed[3]);
    s.search->NearWords(typed);
    std::vector<double> ms;
    int offered = 0;
    for (int i = 0; i < 5; ++i) {
        const double cpu = threadCpuMs();
        offered = s.search->NearWords(typed)->rowCount();
        ms.push_back(threadCpuMs() - cpu);
    }
    std::printf("%lld closed tickets: the words near \"%s\" (%d offered) %.2f ms of processor "
                "time\n",
                closed, qPrintable(typed), offered, median(ms));
}

void quality(qint64 closed, int samples)
{
    Size& s = prepare(closed);
    Jobs::setProgramFolder(s.demo->folder);
    int asked = 0, first = 0, sameText = 0, inTen = 0;
    for (int i = 0; asked < samples && i < samples * 4; ++i) {
        const qint64 number = spread(1000 + i, closed);
        const QString original = closedProblem(*s.suggest, number);
        QStringList words = wordsOf(original);
        const QStringList other = wordsOf(closedProblem(*s.suggest, spread(5000 + i, closed)));
        if (words.size() < 6 || other.size() < 2)
            continue;
        // Two words of another problem in place of two, and one left out.
        words[1] = other.value(other.size() - 1);
        words[words.size() / 2] = other.value(other.size() / 2);
        words.removeAt(words.size() - 2);
        const Jobs::List list = s.suggest->SuggestTickets(words.join(QLatin1Char(' ')));
        if (!list)
            continue;
        ++asked;
        const QString key = QStringLiteral("T-%1").arg(number);
        int row = 0;
        for (list->MoveFirst(); !list->isEOF(); list->MoveNext(), ++row) {
            const bool ours = list->value(QStringLiteral("TicketID")).toString() == key;
            if (row == 0) {
                first += ours ? 1 : 0;
                sameText +=
                    ours || list->value(QStringLiteral("Problem")).toString() == original ? 1 : 0;
            }
            inTen += ours ? 1 : 0;
        }
    }
    const auto share = [asked](int n) { return asked ? 100.0 * n / asked : 0.0; };
    std::printf("quality at %lld closed tickets, %d copied problems (two words replaced, one "
                "left out): the ticket itself first %.1f %%, a ticket with its very problem "
                "first %.1f %%, the ticket among the ten %.1f %%\n",
                closed, asked, share(first), share(sameText), share(inTen));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::vector<qint64> closedSizes;
    const QString chosen =
        qEnvironmentVariable("CORVANE_ENGINE_SIZES", QStringLiteral("100000,1000000"));
    for (const QString& n : chosen.split(QLatin1Char(','), Qt::SkipEmptyParts))
        closedSizes.push_back(n.toLongLong());
    const int samples = qEnvironmentVariableIntValue("CORVANE_SUGGEST_SAMPLES") > 0
                            ? qEnvironmentVariableIntValue("CORVANE_SUGGEST_SAMPLES")
                            : 300;
    for (const qint64 closed : closedSizes)
        for (int round = 0; round < Rounds; ++round) {
            benchmark::RegisterBenchmark(
                QStringLiteral("suggest/%1/round:%2").arg(closed).arg(round).toStdString().c_str(),
                timeSuggest, closed)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(5);
            benchmark::RegisterBenchmark(QStringLiteral("search1pct/%1/round:%2")
                                             .arg(closed)
                                             .arg(round)
                                             .toStdString()
                                             .c_str(),
                                         timeSearch, closed)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(5);
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nload average (1, 5, 15 min) after the timing: %s on %d processors\n",
                qPrintable(load()), int(sysconf(_SC_NPROCESSORS_ONLN)));
    for (auto& [closed, s] : sizes()) {
        const double suggest = median(s.suggestMs), search = median(s.searchMs);
        const double suggestCpu = median(s.suggestCpuMs), searchCpu = median(s.searchCpuMs);
        std::printf("%lld closed tickets: top %d for a %d-word problem %.1f ms (processor %.1f "
                    "ms), search for %s (%d rows) %.1f ms (processor %.1f ms); ratio %.2f, of "
                    "processor time %.2f (goal at most 1.0)\n",
                    closed, s.suggested, ProblemWords, suggest, suggestCpu,
                    qPrintable(s.demo->describe(BenchDemo::Percent1)), s.found, search, searchCpu,
                    search > 0 ? suggest / search : 0.0,
                    searchCpu > 0 ? suggestCpu / searchCpu : 0.0);
    }
    for (const qint64 closed : closedSizes)
        nearWords(closed);
    for (const qint64 closed : closedSizes)
        quality(closed, samples);
    return 0;
}
