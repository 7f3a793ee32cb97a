#include "ErrorLog.h"

#include "AppError.h"
#include "Services.h"
#include "modGlobal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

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
    QFile file(QDir(folder).filePath(fileName()));
    const bool isNew = !file.exists();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray bytes = entryText(number, description, when, isNew).toUtf8();
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    return written && file.error() == QFileDevice::NoError;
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
