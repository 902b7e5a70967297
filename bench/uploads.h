#pragma once
// Large uploads at once against a running server, and the server's resident
// memory meanwhile: each upload is one Open carrying a file (`para`) on a
// connection of its own, all sent together, as many clients would.

#include <ostream>
#include <string>

namespace qzv::bench {

struct UploadOptions {
  std::string server = "127.0.0.1:3042";
  int serverPid = 0;  // whose memory is read from /proc
  int uploads = 8;
  int mib = 60;
  // Signed in as this student (with `password`) when given; otherwise the
  // uploads come from sessions nobody signed in to, as an outside caller's.
  std::string student;
  std::string password;
  // The statement each upload runs; ":para" names the file.
  std::string statement = "Exec USP_QZV_UpFile '21000001',:para,2";
  bool packedPdf = false;  // the file is a packed PDF (else plain bytes)
  int rounds = 1;
};

// Prints the answers and the server's resident memory before, at its
// sampled peak and its high-water mark; false when the server stopped
// answering.
bool runUploads(const UploadOptions& o, std::ostream& out);

}  // namespace qzv::bench
