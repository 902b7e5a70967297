#pragma once
#include <string>

#include "common/scramble.h"
#include "server/net/server_settings.h"

namespace qzv::net {

// True when user and password are the day's scrambled connection texts for
// the given date (the server's own).
bool credentialsValid(const ServerSettings& s, const std::string& user, const std::string& password, const Date& day);

// Compares without an early exit, so timing tells nothing of a prefix.
bool constantTimeEquals(const std::string& a, const std::string& b);

}  // namespace qzv::net
