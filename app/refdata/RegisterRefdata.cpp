#include "Registry.h"

// Plugs this folder's windows into the main window's commands.
void registerRefdata()
{
}
