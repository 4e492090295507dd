#pragma once
#include "support/TempDir.h"
#include "support/VectorWriter.h"

namespace coretest {

using testsupport::TempDataDirectory;
using testsupport::VectorWriter;

}  // namespace coretest
