#include "AppError.h"

AppError::AppError(int number, QString description)
    : m_number(number), m_description(std::move(description)),
      m_what(QStringLiteral("%1  %2").arg(number).arg(m_description).toUtf8())
{
}

const char* AppError::what() const noexcept
{
    return m_what.constData();
}
