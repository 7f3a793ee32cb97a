/*
 * Builds numbered errors, turns any captured exception into one, and keeps the text what()
 * returns. For example, number 53 with description "x" gives the text "53  x", with two spaces
 * between them.
 */
#include "AppError.h"

AppError::AppError(int number, QString description)
    : m_number(number), m_description(std::move(description)),
      m_what(QStringLiteral("%1  %2").arg(number).arg(m_description).toUtf8())
{
}

AppError AppError::from(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AppError& e) {
        return e;
    } catch (const std::exception& e) {
        // A standard exception keeps its message, read in the local 8-bit encoding.
        return AppError(5, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return AppError(5, QStringLiteral("Invalid procedure call or argument"));
    }
}

const char* AppError::what() const noexcept
{
    return m_what.constData();
}
