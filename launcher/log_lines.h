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
inline constexpr long long Source = 2048;
inline constexpr unsigned int Flags = 7;

template <typename... Arguments>
void message(const char* format, Arguments... arguments) {
    Log::writeMessage(Source, Flags, format, arguments...);
}

template <typename... Arguments>
void debug(const char* format, Arguments... arguments) {
    Log::writeDebug(Source, Flags, format, arguments...);
}

template <typename... Arguments>
void error(const char* format, Arguments... arguments) {
    Log::writeError(Source, Flags, format, arguments...);
}

// The closing lines of runPlugin. All three carry the "-loadOutProc" tag,
// the register and in-process ones included.

// 解析配置文件失败-loadOutProc
inline constexpr const char* RegisterLookupFailed =
    "\xbd\xe2\xce\xf6\xc5\xe4\xd6\xc3\xce\xc4\xbc\xfe\xca\xa7\xb0\xdc-loadOutProc";
// loadInProc失败-loadOutProc
inline constexpr const char* InProcessLaunchFailed = "loadInProc\xca\xa7\xb0\xdc-loadOutProc";
// loadOutProc失败-loadOutProc
inline constexpr const char* OutOfProcessLaunchFailed = "loadOutProc\xca\xa7\xb0\xdc-loadOutProc";

// The in-process launch.

inline constexpr const char* InProcessLaunchStart = "loadInProc";
// With the module path, whether the load worked or not.
inline constexpr const char* ModuleLoadAttempt = "LoadLibrary-%s";
// 加载%s失败, with the module path.
inline constexpr const char* ModuleLoadFailed = "\xbc\xd3\xd4\xd8%s\xca\xa7\xb0\xdc";
// 获得createPlugintInstance地址失败
inline constexpr const char* FactoryMissing =
    "\xbb\xf1\xb5\xc3"
    "createPlugintInstance\xb5\xd8\xd6\xb7\xca\xa7\xb0\xdc";
// 创建插件对象失败
inline constexpr const char* PluginCreationFailed = "\xb4\xb4\xbd\xa8\xb2\xe5\xbc\xfe\xb6\xd4\xcf\xf3\xca\xa7\xb0\xdc";
// pPlug->init()失败
inline constexpr const char* PluginInitFailed = "pPlug->init()\xca\xa7\xb0\xdc";
// pPlug->run()失败
inline constexpr const char* PluginRunFailed = "pPlug->run()\xca\xa7\xb0\xdc";

// The out-of-process launch.

inline constexpr const char* OutOfProcessLaunchStart = "loadOutProc";
// 创建管道失败-loadOutProc
inline constexpr const char* PipeCreationFailed = "\xb4\xb4\xbd\xa8\xb9\xdc\xb5\xc0\xca\xa7\xb0\xdc-loadOutProc";
// 创建进程失败,errorCode:%d-loadOutProc, with the platform's error code.
inline constexpr const char* RuntimeStartFailed =
    "\xb4\xb4\xbd\xa8\xbd\xf8\xb3\xcc\xca\xa7\xb0\xdc,errorCode:%d-loadOutProc";
// 连接管道失败-loadOutProc
inline constexpr const char* PipeConnectFailed = "\xc1\xac\xbd\xd3\xb9\xdc\xb5\xc0\xca\xa7\xb0\xdc-loadOutProc";
// 开始读取管道数据-loadOutProc
inline constexpr const char* ResultReadStart =
    "\xbf\xaa\xca\xbc\xb6\xc1\xc8\xa1\xb9\xdc\xb5\xc0\xca\xfd\xbe\xdd-loadOutProc";
// ReadFile失败-loadOutProc
inline constexpr const char* ResultReadFailed = "ReadFile\xca\xa7\xb0\xdc-loadOutProc";
// 发送runPlugin的返回值：%d, with the result; the colon is the full-width one.
inline constexpr const char* ResultReceived = "\xb7\xa2\xcb\xcdrunPlugin\xb5\xc4\xb7\xb5\xbb\xd8\xd6\xb5\xa3\xba%d";

}  // namespace vexa::log_line
