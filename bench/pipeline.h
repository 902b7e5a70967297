#pragma once
// What one statement costs at each layer, measured on one channel in one
// run: an empty gRPC round trip, the statement through the whole server,
// the statement through the engine in this process, and (for queries) the
// SQL the engine generates run straight on the store. With the server's
// process id, also the server's and the bench's CPU per call of each.

#include <ostream>
#include <string>

namespace qzv::bench {

struct PipelineOptions {
  std::string server = "127.0.0.1:3042";
  std::string db;  // the server's database, read in this process
  std::string student = "21000001";
  std::string password;
  int iterations = 2000;
  int serverPid = 0;  // the server on this machine: its CPU per call beside each latency
};

void runPipeline(const PipelineOptions& o, std::ostream& out);

}  // namespace qzv::bench
