/*
 * Meters the heap during parse() alone, leaving prepare() and release() outside, and answers -1
 * for a rejected text.
 */
#include "peak_memory.h"

#include "allocation_meter.h"

namespace vexa::bench {

std::int64_t peakParseBytes(BenchParser& parser, const std::string& nulTerminatedText) {
    parser.prepare();
    startAllocationMeter();
    const bool accepted = parser.parse(nulTerminatedText);
    stopAllocationMeter();
    parser.release();
    return accepted ? meteredPeakBytes() : -1;
}

}  // namespace vexa::bench
