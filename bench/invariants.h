#pragma once
// What must hold after a rush, read straight from the database: every
// section's count equals its live registrations and stays within capacity,
// every add the bench saw accepted is there, and nobody holds a section or
// a course twice.

#include <ostream>
#include <string>
#include <vector>

#include "bench/rush.h"
#include "common/value.h"

namespace qzv::bench {

// A counted or listed value as the store answered it.
int64_t integerOf(const Value& v);
std::string textOf(const Value& v);

struct InvariantReport {
  long sections = 0, liveRegistrations = 0;
  long countMismatches = 0, overCapacity = 0, fullSections = 0;
  long acceptedMissing = 0, duplicateSections = 0, duplicateCourses = 0;
  std::vector<std::string> examples;  // a few offending rows, for the operator
  bool ok() const { return countMismatches + overCapacity + acceptedMissing + duplicateSections + duplicateCourses == 0; }
};

// Reads only.
InvariantReport checkInvariants(const std::string& dbUrl, const std::vector<AcceptedAdd>& accepted);
void printInvariants(std::ostream& out, const InvariantReport& r);

}  // namespace qzv::bench
