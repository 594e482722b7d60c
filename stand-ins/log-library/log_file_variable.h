// The old home of the log file's variable, which is now part of the
// contracts (launcher/contracts/log_file.h). Kept only for the run-plugin
// benchmark until it includes the contract header itself.
#pragma once

#include "launcher/contracts/log_file.h"

namespace vexa::log_stand_in {

using vexa::logFilePath;
using vexa::LogFileVariable;

}  // namespace vexa::log_stand_in
