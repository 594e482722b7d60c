// What explain finds for each plugin number it is asked about: the lookup's
// choice and, when the lookup would start it, the files that launch opens.
#pragma once

#include "host/explain/register_explanation.h"
#include "host/modules/launch_files.h"

#include <optional>
#include <string>
#include <vector>

namespace vexa::host {

// What a trial load of the chosen module answered (explain --load).
struct TrialFindings {
    bool passed = false;
    // For a person, one finding a line, in the order the trial met them.
    std::vector<std::string> findings;
};

struct PluginFindings {
    int number = 0;
    int selector = 0;
    LaunchChoice choice;
    // Set when the lookup accepts the entry.
    std::optional<FileCheck> files;
    // Set when a trial load was asked for and the lookup accepts the entry.
    std::optional<TrialFindings> trial;

    bool starts() const { return choice.accepted && files && files->passed && (!trial || trial->passed); }
};

// The plugin numbers that reach an entry, each once, in the order of the
// entries that have them: later entries of a number are never reached.
std::vector<int> pluginNumbers(const RegisterReading& reading);

PluginFindings explainPlugin(const RegisterReading& reading, int number, int selector, const LaunchSetting& setting,
                             const FileAccess& files);

// The lookup's choice and the files, as the host prints them.
std::string describePluginFindings(const RegisterReading& reading, const PluginFindings& findings);

}  // namespace vexa::host
