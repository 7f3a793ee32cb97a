#pragma once

#include <QString>

// The operator of this desk as the login names them: the full name of the
// passwd entry (its GECOS field up to the first comma), else the login name.
QString loginOperatorName();
