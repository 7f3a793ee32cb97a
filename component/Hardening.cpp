/*
 * Stops core files by setting the core-size limit to zero and marking the process not dumpable,
 * and zeroes a buffer's bytes before clearing it.
 */
#include "Hardening.h"

#include <cstring>
#include <sys/prctl.h>
#include <sys/resource.h>

namespace Hardening {

bool disableCoreDumps()
{
    const rlimit none{0, 0};
    const bool noCore = ::setrlimit(RLIMIT_CORE, &none) == 0;
    const bool notDumpable = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    return noCore && notDumpable;
}

void wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty())
        ::explicit_bzero(bytes.data(), static_cast<size_t>(bytes.size()));
    bytes.clear();
}

} // namespace Hardening
