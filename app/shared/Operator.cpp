/*
 * Looks up the effective user's passwd entry and names the operator by its full name, else its
 * login name, else the USER variable.
 */
#include "Operator.h"

#include <pwd.h>
#include <unistd.h>
#include <vector>

QString loginOperatorName()
{
    passwd entry{};
    passwd* found = nullptr;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the size is unbounded; 16384 bytes serve then.
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return qEnvironmentVariable("USER");
    const QString gecos = QString::fromLocal8Bit(found->pw_gecos ? found->pw_gecos : "")
                              .section(QLatin1Char(','), 0, 0)
                              .trimmed();
    return gecos.isEmpty() ? QString::fromLocal8Bit(found->pw_name) : gecos;
}
