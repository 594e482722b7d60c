#include "host/explain/explain_findings.h"

#include <set>

namespace vexa::host {

std::vector<int> pluginNumbers(const RegisterReading& reading) {
    std::vector<int> numbers;
    std::set<int> seen;
    for (const RegisterEntry& entry : reading.entries) {
        if (entry.number && seen.insert(*entry.number).second) {
            numbers.push_back(*entry.number);
        }
    }
    return numbers;
}

PluginFindings explainPlugin(const RegisterReading& reading, int number, int selector, const LaunchSetting& setting,
                             const FileAccess& files) {
    PluginFindings findings;
    findings.number = number;
    findings.selector = selector;
    findings.choice = chooseLaunch(reading, number, selector);
    if (findings.choice.accepted) {
        findings.files = findings.choice.inProcess ? checkInProcessFiles(findings.choice.modulePath, setting, files)
                                                   : checkOutOfProcessFiles(reading.installDirectory,
                                                                            findings.choice.modulePath, setting, files);
    }
    return findings;
}

std::string describePluginFindings(const RegisterReading& reading, const PluginFindings& findings) {
    std::string text = describeChoice(reading, findings.number, findings.selector, findings.choice);
    if (findings.files) {
        text += "\n" + describeFileCheck(*findings.files);
    }
    return text;
}

}  // namespace vexa::host
