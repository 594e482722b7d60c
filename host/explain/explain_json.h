// Explain's findings as one JSON document, for projects that check their
// install in their own CI. The schema is described in docs/host.md; its
// number changes whenever a member changes its meaning or goes away.
#pragma once

#include "host/explain/explain_findings.h"

#include <functional>
#include <string>
#include <vector>

namespace vexa::host {

inline constexpr int ExplainJsonSchema = 1;

// `toUtf8` turns the host's narrow texts (the register's bytes, paths) into
// UTF-8. The document is ASCII: every other character is escaped.
std::string explainJson(const RegisterReading& reading, const std::vector<PluginFindings>& plugins, bool starts,
                        const std::function<std::string(const std::string&)>& toUtf8);

}  // namespace vexa::host
