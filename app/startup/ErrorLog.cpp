#include "ErrorLog.h"

#include "AppError.h"
#include "Services.h"
#include "modGlobal.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ErrorLog {
namespace {
const QString kRule = QStringLiteral("%---------------------------------------------------%");
const QString kBlankRule = QStringLiteral("%                                                   %");
const QString kTitle = QStringLiteral("           The Corvane - Error Log");
const QString kProcedure = QStringLiteral("SubMain Load Procedure");
const QString kEol = QStringLiteral("\r\n");

// The system's long time form without its time-zone part: hours, minutes, seconds.
QString longTime(const QTime& time)
{
    QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    format.remove(QRegularExpression(QStringLiteral("\\s*t+\\s*")));
    if (!format.contains(QLatin1Char('s')))
        format = QStringLiteral("HH:mm:ss");
    return QLocale::system().toString(time, format.trimmed());
}

// "Error:" followed by the number, a blank before a number that is not negative.
QString errorNumber(int number)
{
    return QStringLiteral("Error:") + (number >= 0 ? QStringLiteral(" ") : QString()) +
           QString::number(number);
}

// error.log opened for appending, never through a symbolic link or anything
// but a plain file of its own: whoever may write the program folder must not
// steer the program's writes elsewhere. A new log is the owner's alone.
class LogFile
{
public:
    explicit LogFile(const QByteArray& path)
    {
        // O_EXCL tells a new log from an existing one in the same call that
        // makes it; a log removed between the two attempts is made again.
        constexpr int flags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
        for (int attempt = 0; attempt < 3 && m_fd < 0; ++attempt) {
            m_fd = ::open(path.constData(), flags | O_CREAT | O_EXCL, 0600);
            m_new = m_fd >= 0;
            if (m_fd < 0 && errno == EEXIST)
                m_fd = ::open(path.constData(), flags);
            if (m_fd < 0 && errno != ENOENT)
                break;
        }
        // A FIFO or device in the log's place is refused (O_NONBLOCK keeps a
        // FIFO without a reader from holding start-up), and so is a second
        // name of another file.
        struct stat info = {};
        if (m_fd >= 0 &&
            (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1)) {
            ::close(m_fd);
            m_fd = -1;
        }
        // A log an earlier version made readable to others becomes private;
        // one we may not change is still written.
        if (m_fd >= 0 && (info.st_mode & 077) != 0)
            ::fchmod(m_fd, info.st_mode & 0700);
    }
    ~LogFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    bool isNew() const { return m_new; }

    bool write(const QByteArray& bytes)
    {
        const char* data = bytes.constData();
        qsizetype left = bytes.size();
        while (left > 0) {
            const ssize_t n = ::write(m_fd, data, static_cast<size_t>(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            data += n;
            left -= n;
        }
        return true;
    }
    bool close()
    {
        const int rc = ::close(m_fd);
        m_fd = -1;
        return rc == 0;
    }

private:
    int m_fd = -1;
    bool m_new = false;
};
} // namespace

QString fileName()
{
    return QStringLiteral("error.log");
}

QString entryText(int number, const QString& description, const QDateTime& when, bool withHeader)
{
    QString text;
    if (withHeader)
        text += kRule + kEol + kTitle + kEol + kRule + kEol;
    text += kBlankRule + kEol;
    text += QLocale::system().toString(when.date(), QLocale::ShortFormat) + QStringLiteral("  ") +
            longTime(when.time()) + QStringLiteral("  ") + errorNumber(number) + kEol;
    text += kProcedure + kEol;
    text += QStringLiteral("---") + kEol;
    text += description + kEol;
    text += kRule + kEol;
    return text;
}

bool append(const QString& folder, int number, const QString& description, const QDateTime& when)
{
    LogFile file(QFile::encodeName(QDir(folder).filePath(fileName())));
    if (!file.isOpen())
        return false;
    const QByteArray bytes = entryText(number, description, when, file.isNew()).toUtf8();
    return file.write(bytes) && file.close();
}

} // namespace ErrorLog

bool HandleStartupError(const AppError& error)
{
    if (error.number() == AppError::FileNotFound || error.number() == AppError::PathFileAccess) {
        Cursor::normal();
        return true;
    }
    Cursor::busy();
    // A log that cannot be written must not keep the operator from the box.
    ErrorLog::append(Jobs::programFolder(), error.number(), error.description(),
                     Clock::current().now());
    Cursor::arrow();
    strProcedure = QStringLiteral("SubMain Load Procedure");
    Msg(QStringLiteral("ERROR #") + QString::number(error.number()) + QStringLiteral("\r\n\r\n") +
            error.description() + QStringLiteral("\r\nIn the: ModMain code module\r\n") +
            QStringLiteral("Procedure: ") + strProcedure,
        MsgIcon::Critical);
    return false;
}
