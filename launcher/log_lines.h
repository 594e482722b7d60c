// What the launcher writes to the maker's log library, in one place.
//
// The texts are GBK (code page 936) bytes, spelled as escapes so that no
// compiler's execution character set can re-encode them; each is shown in
// UTF-8 above it. A literal is split wherever a hex digit follows an escape.
#pragma once

#include "launcher/contracts/log.h"

namespace vexa::log_line {

// Every call to the log library passes these two values first; what they
// select is the log library's affair.
inline constexpr long long source = 2048;
inline constexpr unsigned int flags = 7;

template <typename... Arguments>
void message(const char* format, Arguments... arguments) {
    Log::writeMessage(source, flags, format, arguments...);
}

template <typename... Arguments>
void debug(const char* format, Arguments... arguments) {
    Log::writeDebug(source, flags, format, arguments...);
}

template <typename... Arguments>
void error(const char* format, Arguments... arguments) {
    Log::writeError(source, flags, format, arguments...);
}

// The closing lines of runPlugin. All three carry the "-loadOutProc" tag,
// the register and in-process ones included.

// 解析配置文件失败-loadOutProc
inline constexpr const char* registerLookupFailed =
    "\xbd\xe2\xce\xf6\xc5\xe4\xd6\xc3\xce\xc4\xbc\xfe\xca\xa7\xb0\xdc-loadOutProc";
// loadInProc失败-loadOutProc
inline constexpr const char* inProcessLaunchFailed = "loadInProc\xca\xa7\xb0\xdc-loadOutProc";
// loadOutProc失败-loadOutProc
inline constexpr const char* outOfProcessLaunchFailed = "loadOutProc\xca\xa7\xb0\xdc-loadOutProc";

// The in-process launch.

inline constexpr const char* inProcessLaunchStart = "loadInProc";
// With the module path, whether the load worked or not.
inline constexpr const char* moduleLoadAttempt = "LoadLibrary-%s";
// 加载%s失败, with the module path.
inline constexpr const char* moduleLoadFailed = "\xbc\xd3\xd4\xd8%s\xca\xa7\xb0\xdc";
// 获得createPlugintInstance地址失败
inline constexpr const char* factoryMissing =
    "\xbb\xf1\xb5\xc3"
    "createPlugintInstance\xb5\xd8\xd6\xb7\xca\xa7\xb0\xdc";
// 创建插件对象失败
inline constexpr const char* pluginCreationFailed = "\xb4\xb4\xbd\xa8\xb2\xe5\xbc\xfe\xb6\xd4\xcf\xf3\xca\xa7\xb0\xdc";
// pPlug->init()失败
inline constexpr const char* pluginInitFailed = "pPlug->init()\xca\xa7\xb0\xdc";
// pPlug->run()失败
inline constexpr const char* pluginRunFailed = "pPlug->run()\xca\xa7\xb0\xdc";

}  // namespace vexa::log_line
