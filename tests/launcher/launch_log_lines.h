// The log lines that runPlugin writes for each way a launch ends, built from
// their UTF-8 texts, for every test that checks a whole launch's log.
#pragma once

#include "tests/launcher/launcher_test_support.h"

#include <string>
#include <vector>

namespace vexa::test {

// --- The register lookup ---

inline LogLine registerLookupFailedLine() {
    return errorLine("解析配置文件失败-loadOutProc");
}

// --- The in-process launch ---

// The whole log of an in-process launch that succeeds, and the start of one that fails.
inline std::vector<LogLine> inProcessLaunchLines(const std::string& modulePath) {
    return {messageLine("loadInProc"), debugLine("LoadLibrary-" + modulePath)};
}
inline LogLine inProcessLaunchFailedLine() {
    return errorLine("loadInProc失败-loadOutProc");
}

// --- The out-of-process launch ---

inline LogLine outOfProcessStartLine() {
    return messageLine("loadOutProc");
}
inline LogLine resultReadStartLine() {
    return debugLine("开始读取管道数据-loadOutProc");
}
inline LogLine resultLine(int result) {
    return messageLine("发送runPlugin的返回值：" + std::to_string(result));
}
inline LogLine outOfProcessLaunchFailedLine() {
    return errorLine("loadOutProc失败-loadOutProc");
}
inline LogLine pipeBusyLine() {
    return errorLine("创建管道失败-loadOutProc");
}

// The whole log of a launch whose runtime sent `result`; 0 fails the launch.
inline std::vector<LogLine> answeredLines(int result) {
    std::vector<LogLine> lines{outOfProcessStartLine(), resultReadStartLine(), resultLine(result)};
    if (result == 0) {
        lines.push_back(outOfProcessLaunchFailedLine());
    }
    return lines;
}

// Another launch held the pipe.
inline std::vector<LogLine> pipeBusyLines() {
    return {outOfProcessStartLine(), pipeBusyLine(), outOfProcessLaunchFailedLine()};
}

// The runtime ended before it connected.
inline std::vector<LogLine> pipeConnectFailedLines() {
    return {outOfProcessStartLine(), errorLine("连接管道失败-loadOutProc"), outOfProcessLaunchFailedLine()};
}

// The runtime connected, then closed its end or ended without writing.
inline std::vector<LogLine> resultReadFailedLines() {
    return {outOfProcessStartLine(), resultReadStartLine(), errorLine("ReadFile失败-loadOutProc"),
            outOfProcessLaunchFailedLine()};
}

}  // namespace vexa::test
