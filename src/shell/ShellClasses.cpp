#include "shell/ShellClasses.h"

void registerShellClasses() {}
