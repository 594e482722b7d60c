// The handle owners keep the caller's last error when they close, even when
// the close itself fails or sets an error of its own.
#include "owners/unique_handle.h"
#include "launcher/result_pipe.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

using namespace vexa;

// What a failing call would have left for its caller to report.
constexpr DWORD CallerError = ERROR_BAD_FORMAT;

// A server end that no client ever connected to: its disconnect fails. The
// name is this process's own, so that no other test's pipe is touched.
HANDLE unconnectedServerPipe() {
    const std::string name = "\\\\.\\Pipe\\vexa_unique_handle_" + std::to_string(GetCurrentProcessId());
    return CreateNamedPipeA(name.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 0, 0, nullptr);
}

TEST(UniqueHandleTest, ResetKeepsTheCallersErrorWhenTheCloseSetsOneOfItsOwn) {
    ServerPipe pipe(unconnectedServerPipe());
    ASSERT_TRUE(pipe) << GetLastError();
    // The close's own steps do set an error here, so the check below can fail.
    SetLastError(ERROR_SUCCESS);
    ASSERT_FALSE(DisconnectNamedPipe(pipe.get()));
    ASSERT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));

    SetLastError(CallerError);
    pipe.reset();
    EXPECT_FALSE(pipe);
    EXPECT_EQ(GetLastError(), CallerError);
}

TEST(UniqueHandleTest, ResetKeepsTheCallersErrorWhenTheCloseFails) {
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr) << GetLastError();
    ASSERT_TRUE(SetHandleInformation(event, HANDLE_FLAG_PROTECT_FROM_CLOSE, HANDLE_FLAG_PROTECT_FROM_CLOSE));
    UniqueHandle owner(event);

    SetLastError(CallerError);
    owner.reset();
    EXPECT_EQ(GetLastError(), CallerError);

    // The protected handle survived its close; released here for good.
    ASSERT_TRUE(SetHandleInformation(event, HANDLE_FLAG_PROTECT_FROM_CLOSE, 0)) << GetLastError();
    owner.reset(event);
}

TEST(UniqueHandleTest, AnOwnerGoingOutOfScopeKeepsTheCallersError) {
    {
        const ServerPipe pipe(unconnectedServerPipe());
        ASSERT_TRUE(pipe) << GetLastError();
        SetLastError(CallerError);
    }
    EXPECT_EQ(GetLastError(), CallerError);
}

}  // namespace
