#pragma once
// Opening the password change window from sign-in.

namespace qzv::client {

// Requests made so far in this run (the window itself is not built yet).
struct PasswordChangeRequests {
  int count = 0;
};

// TODO: open the password change window TFSVPass (created on first use,
// shown not modal); until it exists the request is only recorded.
void openPasswordChange(PasswordChangeRequests& requests);

}  // namespace qzv::client
