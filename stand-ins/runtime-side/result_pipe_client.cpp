#include "stand-ins/runtime-side/result_pipe_client.h"

#include "launcher/contracts/runtime.h"

namespace vexa {

UniqueHandle connectToResultPipe(DWORD boundMs) {
    const ULONGLONG deadline = GetTickCount64() + boundMs;
    while (GetTickCount64() < deadline) {
        UniqueHandle pipe(
            CreateFileA(ResultPipeName, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        // Only a busy pipe is worth another try; success and every other error leave the loop
        // here.
        if (pipe || GetLastError() != ERROR_PIPE_BUSY) {
            return pipe;
        }
        // The outcome is ignored because the next CreateFileA decides: another client may take the
        // freed instance first.
        WaitNamedPipeA(ResultPipeName, NMPWAIT_USE_DEFAULT_WAIT);
    }
    return UniqueHandle();
}

std::string resultMessage(std::int32_t result) {
    // Shifting the unsigned copy gives negative results their two's complement bytes: -2 becomes
    // FFFFFFFE, and FE goes out first.
    const auto value = static_cast<std::uint32_t>(result);
    std::string bytes(ResultMessageSize, '\0');
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        bytes[index] = static_cast<char>(static_cast<unsigned char>(value >> (8 * index)));
    }
    return bytes;
}

bool writeMessage(const UniqueHandle& pipe, const std::string& bytes) {
    const auto size = static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    return WriteFile(pipe.get(), bytes.data(), size, &written, nullptr) && written == size;
}

}  // namespace vexa
