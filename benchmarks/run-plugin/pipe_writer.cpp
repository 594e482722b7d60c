// The out-of-process floor's trivial program: started hidden, as the runtime
// is, it connects to the result pipe as the runtime does, writes the 4 bytes
// of a result and ends.
#include "stand-ins/runtime-side/result_pipe_client.h"

#include <windows.h>

namespace {

// As long as the runtime waits for a pipe that another client keeps busy.
constexpr DWORD ConnectBoundMs = 60000;
constexpr int Started = 1;

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const vexa::UniqueHandle pipe = vexa::connectToResultPipe(ConnectBoundMs);
    return pipe && vexa::writeMessage(pipe, vexa::resultMessage(Started)) ? 0 : 1;
}
