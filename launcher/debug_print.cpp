/*
 * Sets, returns and copies one host-held flag without locking, so threads that share an object
 * must synchronise their own calls.
 */
#include "launcher/plugin_launcher.h"

static_assert(sizeof(DebugPrint) == sizeof(bool), "hosts allocate DebugPrint as the flag alone");

void DebugPrint::setPrintFlag(bool printFlag) {
    printFlag_ = printFlag;
}

bool DebugPrint::getPrintFlag() const {
    return printFlag_;
}

DebugPrint& DebugPrint::operator=(const DebugPrint& other) {
    printFlag_ = other.printFlag_;
    return *this;
}
