#pragma once

#include "TessalyExport.h"

#include <QString>
#include <exception>

// A failure that carries a number and a description, as every error box and the
// error log show them. Engine failures carry the engine's own code and message.
class TESSALY_EXPORT AppError : public std::exception
{
public:
    enum Number : int
    {
        FileNotFound = 53,
        PathFileAccess = 75,
        ObjectNotSet = 91,
        InvalidUseOfNull = 94,
        ItemNotFound = 3265,
        NoCurrentRecord = 3021,
        // A record another desk changed since the window showed it.
        ChangedMeanwhile = 3197,
    };

    AppError(int number, QString description);

    // Any exception as a numbered error; unknown ones get number 5 ("Invalid
    // procedure call or argument"), as the original runtime reported stray faults.
    static AppError from(const std::exception_ptr& error);

    int number() const noexcept { return m_number; }
    const QString& description() const noexcept { return m_description; }
    const char* what() const noexcept override;

private:
    int m_number;
    QString m_description;
    QByteArray m_what;
};
