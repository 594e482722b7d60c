// A call whose exception counts as its failure, for the places where a
// launch takes what the host's or a plugin's code lets out: each says why
// it catches there.
#pragma once

namespace vexa {

// The call's answer, or `failure` when it throws anything at all.
template <typename Call>
auto answerOf(Call call, decltype(call()) failure) noexcept -> decltype(call()) {
    try {
        return call();
    } catch (...) {
        return failure;
    }
}

}  // namespace vexa
