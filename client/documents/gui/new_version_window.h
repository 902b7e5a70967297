#pragma once
// The new-version procedure of the main window: the checked download and
// start of client/documents/new_version.h, the percentage received in the
// window caption, then the end of the client in every case.

namespace qzv::client {

class TFDangKy;

void startNewVersion(TFDangKy& w);

}  // namespace qzv::client
