// Ids of the program's resources, shared by melodane.rc.in and the code that loads them.
#pragma once

// The lowest icon id is the one the shell shows for the .exe.
#define MELODANE_ICON 1
