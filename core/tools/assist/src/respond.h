// Dispatch of one request to the command it names, by the mode of the store.
#pragma once

#include <cstdint>

#include "protocol.h"
#include "store.h"

namespace gareum_assist {

// Today's day number: whole days since 1970-01-01 UTC by the real-time clock, 0 before 1970.
std::uint64_t today();

AssistReply respond(Store& store, const Request& request, std::uint64_t today);

}  // namespace gareum_assist
