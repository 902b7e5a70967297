#include "client/account/password_change.h"

namespace qzv::client {

void openPasswordChange(PasswordChangeRequests& requests) { ++requests.count; }

}  // namespace qzv::client
