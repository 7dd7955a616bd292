// Loads the window module and runs the window from it.
#pragma once

// Runs the window from the module beside this program; when the module is
// missing or does not load, says why on standard error and returns 1.
int RunWindowModule(int* argc, char** argv);
