// How the test runtime answers, chosen by the plugin number it is started
// with; shared by the runtime and the tests that start it.
#pragma once

namespace vexa::test_runtime {

// Any number not listed below: connects and sends the number itself as the
// result, so 0 gives 0 and a negative number a negative result.

// Sends the two bytes FF FF and nothing more: the result 65535.
inline constexpr int WritesTwoBytes = 9001;
inline constexpr int TwoBytesResult = 0xFFFF;
// Connects and closes its end without writing.
inline constexpr int ClosesWithoutWriting = 9002;
// Ends without ever opening the pipe.
inline constexpr int ExitsWithoutConnecting = 9003;
// Connects only after LateConnectDelayMs, then sends 1.
inline constexpr int ConnectsLate = 9004;
inline constexpr unsigned long LateConnectDelayMs = 500;
// Waits for the gate event before connecting, then sends 1 or 0.
inline constexpr int WaitsForGateThenSendsOne = 9005;
inline constexpr int WaitsForGateThenSendsZero = 9006;
// Sends 1 at once, then keeps its end open and runs on until the gate opens.
inline constexpr int SendsOneThenWaitsForGate = 9007;
// Connects at once, then waits for the gate before it sends 1, so that the
// launch is reading while it waits.
inline constexpr int ConnectsThenWaitsForGate = 9008;

// Environment of the runtime, inherited from the test that starts the launch.
// A file to which each start appends one line: the module's own path, a tab,
// the command line and a line feed.
inline constexpr const char* RecordFileVariable = "VEXA_TEST_RUNTIME_RECORD";
// A prefix for the names of three manual-reset events: <prefix>.started,
// set once the start is recorded; <prefix>.gate, waited for by the gated
// answers; <prefix>.sent, set once the result is written.
inline constexpr const char* EventPrefixVariable = "VEXA_TEST_RUNTIME_EVENTS";
inline constexpr const char* StartedEventSuffix = ".started";
inline constexpr const char* GateEventSuffix = ".gate";
inline constexpr const char* SentEventSuffix = ".sent";

// No wait of the runtime lasts longer, so that a test fails instead of
// hanging. It is longer than a test's own bound on a launch, so that a launch
// that waited for the runtime to end would not end within that bound.
inline constexpr unsigned long WaitBoundMs = 60000;

}  // namespace vexa::test_runtime
