#pragma once
#include "support/Shell.h"
#include "support/TempDir.h"

namespace storagetest {

using testsupport::haveTool;
using testsupport::run;
using testsupport::TempDir;

}  // namespace storagetest
