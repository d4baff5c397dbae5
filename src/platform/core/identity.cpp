#include "platform/core/identity.h"

#include <utility>

namespace win {
namespace {

Identity& Current() {
    static Identity identity;
    return identity;
}

}  // namespace

void SetIdentity(Identity identity) {
    Current() = std::move(identity);
}

const Identity& AppIdentity() {
    return Current();
}

}  // namespace win
