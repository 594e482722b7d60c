// The result pipe's wait and read, driven directly, for the orderings that a
// whole launch cannot force: clients that connected, wrote and even left
// before the wait began, and strangers that get in first.
#include "launcher/result_pipe.h"
#include "launcher/runtime_process.h"
#include "tests/helpers/abandonable_task.h"
#include "tests/launcher/launcher_test_support.h"
#include "tests/launcher/test_runtime_control.h"

#include <chrono>
#include <memory>
#include <optional>

namespace {

using namespace vexa;
using namespace vexa::test;
namespace runtime = vexa::test_runtime;

class ResultPipeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(control_.start());
        ASSERT_TRUE(install_.create("vexa_result_pipe"));
        ASSERT_TRUE(TestRuntimeControl::installInto(install_.directory()));
        pipe_ = std::make_shared<ResultPipe>(ResultPipe::create());
        ASSERT_TRUE(*pipe_);
    }

    RuntimeStart startRuntime(int number) const { return vexa::startRuntime(install_.directory().c_str(), number); }

    static bool hasEnded(const RuntimeStart& started) {
        return WaitForSingleObject(started.process.get(), TestWaitBoundMs) == WAIT_OBJECT_0;
    }

    // awaitClient on a thread of its own, so that a wait that does not end
    // fails the test instead of hanging it. The thread shares the pipe and
    // has its own handle of the process, so it can be abandoned.
    std::optional<bool> awaitClientWithinBound(const RuntimeStart& started) {
        HANDLE process = nullptr;
        if (!DuplicateHandle(GetCurrentProcess(), started.process.get(), GetCurrentProcess(), &process, 0, FALSE,
                             DUPLICATE_SAME_ACCESS)) {
            return std::nullopt;
        }
        const auto ownProcess = std::make_shared<UniqueHandle>(process);
        AbandonableTask<bool> wait([pipe = pipe_, ownProcess, processId = started.processId] {
            return pipe->awaitClient(ownProcess->get(), processId);
        });
        const std::optional<bool> connected = wait.resultWithin(std::chrono::milliseconds(TestWaitBoundMs));
        control_.openGate();
        return connected;
    }

    // The runtimes must have ended before their install directory goes.
    ScratchInstall install_{failTheTest};
    TestRuntimeControl control_;
    std::shared_ptr<ResultPipe> pipe_;
};

TEST_F(ResultPipeTest, OnlyOneExistsOnTheMachineAndItsNameIsFreedWithIt) {
    EXPECT_FALSE(ResultPipe::create());
    pipe_.reset();
    EXPECT_TRUE(ResultPipe::create());
}

// The platform reports such a client with ERROR_PIPE_CONNECTED.
TEST_F(ResultPipeTest, RuntimeConnectedBeforeTheWaitIsHeard) {
    const RuntimeStart started = startRuntime(runtime::SendsOneThenWaitsForGate);
    ASSERT_TRUE(started.process);
    ASSERT_TRUE(control_.waitUntilSent());

    EXPECT_EQ(awaitClientWithinBound(started), std::optional<bool>(true));
    EXPECT_EQ(pipe_->readResult(), std::optional<std::int32_t>(1));
}

// The platform reports a client that has already closed its end with
// ERROR_NO_DATA; what it wrote is still in the pipe.
TEST_F(ResultPipeTest, RuntimeThatAnsweredAndEndedBeforeTheWaitIsHeard) {
    constexpr int Answer = 5;
    const RuntimeStart started = startRuntime(Answer);
    ASSERT_TRUE(started.process);
    ASSERT_TRUE(hasEnded(started));

    EXPECT_EQ(awaitClientWithinBound(started), std::optional<bool>(true));
    EXPECT_EQ(pipe_->readResult(), std::optional<std::int32_t>(Answer));
}

TEST_F(ResultPipeTest, RuntimeThatClosedWithoutAnswerBeforeTheWaitFailsTheRead) {
    const RuntimeStart started = startRuntime(runtime::ClosesWithoutWriting);
    ASSERT_TRUE(started.process);
    ASSERT_TRUE(hasEnded(started));

    EXPECT_EQ(awaitClientWithinBound(started), std::optional<bool>(true));
    EXPECT_EQ(pipe_->readResult(), std::nullopt);
}

// The stranger came, wrote 1 and left before the wait: its connection is
// dropped with its bytes, and the runtime's 0 is what is read.
TEST_F(ResultPipeTest, StrangerThatCameAndWentIsDroppedUnheard) {
    const RuntimeStart started = startRuntime(runtime::WaitsForGateThenSendsZero);
    ASSERT_TRUE(started.process);
    {
        const UniqueHandle stranger = connectStranger();
        ASSERT_TRUE(stranger) << GetLastError();
        ASSERT_TRUE(strangerSendsOne(stranger));
    }
    control_.openGate();

    EXPECT_EQ(awaitClientWithinBound(started), std::optional<bool>(true));
    EXPECT_EQ(pipe_->readResult(), std::optional<std::int32_t>(0));
}

// The runtime cannot connect while the stranger holds the only instance;
// once it has ended the wait is over.
TEST_F(ResultPipeTest, StrangerHoldingThePipeWhenTheRuntimeEndsEndsTheWait) {
    const UniqueHandle stranger = connectStranger();
    ASSERT_TRUE(stranger) << GetLastError();
    const RuntimeStart started = startRuntime(runtime::ExitsWithoutConnecting);
    ASSERT_TRUE(started.process);
    ASSERT_TRUE(hasEnded(started));

    EXPECT_EQ(awaitClientWithinBound(started), std::optional<bool>(false));
}

TEST(RuntimeStart, MissingExecutableGivesThePlatformsReason) {
    ScratchInstall empty{failTheTest};
    ASSERT_TRUE(empty.create("vexa_no_runtime"));

    const RuntimeStart started = startRuntime(empty.directory().c_str(), 1);

    EXPECT_FALSE(started.process);
    EXPECT_EQ(started.errorCode, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// An install directory longer than any the registry read lets through: the
// command line would not fit its buffer, so nothing is started.
TEST(RuntimeStart, CommandLineThatDoesNotFitStartsNothing) {
    const std::string tooLong(RuntimeCommandLineSize, 'a');

    const RuntimeStart started = startRuntime(tooLong.c_str(), 1);

    EXPECT_FALSE(started.process);
    EXPECT_EQ(started.errorCode, static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
}

}  // namespace
