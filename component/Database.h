#pragma once

// The engine seam, the stored forms and the embedded engine's connections in
// one include, for the program's windows and the benchmarks that use all three.
#include "DbConnection.h"
#include "SqlCipherConnection.h"
#include "Storage.h"
