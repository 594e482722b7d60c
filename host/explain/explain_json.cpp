#include "host/explain/explain_json.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace vexa::host {

namespace {

using Json = nlohmann::ordered_json;
using ToUtf8 = std::function<std::string(const std::string&)>;

constexpr int Indent = 2;

Json texts(const std::vector<std::string>& lines, const ToUtf8& toUtf8) {
    Json list = Json::array();
    for (const std::string& line : lines) {
        list.push_back(toUtf8(line));
    }
    return list;
}

Json registerError(const RegisterReading& reading, const ToUtf8& toUtf8) {
    if (!reading.opened) {
        return toUtf8(reading.openError);
    }
    if (!reading.valid) {
        return toUtf8(reading.errorText);
    }
    return nullptr;
}

Json entryJson(const RegisterEntry& entry, const ToUtf8& toUtf8) {
    Json runModes = Json::array();
    for (const RunModeChild& runMode : entry.runModes) {
        runModes.push_back(toUtf8(runMode.text));
    }
    return Json{{"line", entry.position.line},
                {"column", entry.position.column},
                {"number", entry.number ? Json(*entry.number) : Json(nullptr)},
                {"modulePath", entry.modulePathText ? Json(toUtf8(entry.modulePath)) : Json(nullptr)},
                {"runModes", std::move(runModes)}};
}

Json filesJson(const FileCheck& check, const ToUtf8& toUtf8) {
    Json findings = Json::array();
    for (std::size_t index = 0; index < check.findings.size(); ++index) {
        const bool fails = std::find(check.failures.begin(), check.failures.end(), index) != check.failures.end();
        findings.push_back(Json{{"text", toUtf8(check.findings[index])}, {"fails", fails}});
    }
    return Json{{"passed", check.passed}, {"findings", std::move(findings)}};
}

Json trialJson(const TrialFindings& trial, const ToUtf8& toUtf8) {
    return Json{{"passed", trial.passed}, {"findings", texts(trial.findings, toUtf8)}};
}

Json pluginJson(const PluginFindings& plugin, const ToUtf8& toUtf8) {
    const LaunchChoice& choice = plugin.choice;
    return Json{{"number", plugin.number},
                {"selector", plugin.selector},
                {"accepted", choice.accepted},
                {"runMode", choice.accepted ? Json(choice.inProcess ? "in-process" : "out-of-process") : Json(nullptr)},
                {"modulePath", choice.accepted ? Json(toUtf8(choice.modulePath)) : Json(nullptr)},
                {"reasons", texts(choice.reasons, toUtf8)},
                {"files", plugin.files ? filesJson(*plugin.files, toUtf8) : Json(nullptr)},
                {"trialLoad", plugin.trial ? trialJson(*plugin.trial, toUtf8) : Json(nullptr)},
                {"starts", plugin.starts()}};
}

}  // namespace

std::string explainJson(const RegisterReading& reading, const std::vector<PluginFindings>& plugins, bool starts,
                        const ToUtf8& toUtf8) {
    Json entries = Json::array();
    for (const RegisterEntry& entry : reading.entries) {
        entries.push_back(entryJson(entry, toUtf8));
    }
    Json pluginList = Json::array();
    for (const PluginFindings& plugin : plugins) {
        pluginList.push_back(pluginJson(plugin, toUtf8));
    }
    const Json document{{"schema", ExplainJsonSchema},
                        {"installDirectory", toUtf8(reading.installDirectory)},
                        {"register",
                         {{"path", toUtf8(reading.registerPath)},
                          {"opened", reading.opened},
                          {"valid", reading.valid},
                          {"error", registerError(reading, toUtf8)},
                          {"entries", std::move(entries)}}},
                        {"plugins", std::move(pluginList)},
                        {"starts", starts}};
    // Texts that are no UTF-8 after all have their bad bytes replaced
    // rather than the whole document refused.
    return document.dump(Indent, ' ', true, Json::error_handler_t::replace) + "\n";
}

}  // namespace vexa::host
