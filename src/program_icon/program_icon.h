// The program's icon: every size of it that the program's resources hold under :/icon, rendered
// at build time from its SVG. Empty where the program holds none.
#pragma once

#include <QIcon>

QIcon ProgramIcon();
