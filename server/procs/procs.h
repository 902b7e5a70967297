#pragma once
// Registration of each subsystem's server objects (procedures, functions,
// views) in the catalog; one function a subsystem, called at start-up.
#include "server/catalog/catalog.h"

namespace qzv::procs {

void registerSessionObjects(catalog::Catalog& catalog);       // settings, clock, versions, runs, logons
void registerAccountObjects(catalog::Catalog& catalog);       // student record, password tokens
void registerPasswordObjects(catalog::Catalog& catalog);      // strength, change, recovery by mailed code
void registerRegistrationObjects(catalog::Catalog& catalog);  // majors, programme, sections, add and drop
void registerRecordsObjects(catalog::Catalog& catalog);       // results, timetable, graduation
void registerSummerObjects(catalog::Catalog& catalog);        // summer courses, registrations, add and cancel
void registerRetakeObjects(catalog::Catalog& catalog);        // re-examinations of a D
void registerEnglishObjects(catalog::Catalog& catalog);       // English entry test plans and registrations
void registerFileObjects(catalog::Catalog& catalog);          // photo, profile PDF, regulation files, documents
void registerProfileObjects(catalog::Catalog& catalog);       // the profile save and the editor's lists
void registerLibraryObjects(catalog::Catalog& catalog);       // syllabus versions, catalogue search, copies, loans
void registerResearchObjects(catalog::Catalog& catalog);      // notices, people search, attachments, registrations
void registerResearchWorkObjects(catalog::Catalog& catalog);  // research proposals, projects, participants

inline void registerAll(catalog::Catalog& catalog) {
  registerSessionObjects(catalog);
  registerAccountObjects(catalog);
  registerPasswordObjects(catalog);
  registerRegistrationObjects(catalog);
  registerRecordsObjects(catalog);
  registerSummerObjects(catalog);
  registerRetakeObjects(catalog);
  registerEnglishObjects(catalog);
  registerFileObjects(catalog);
  registerProfileObjects(catalog);
  registerLibraryObjects(catalog);
  registerResearchObjects(catalog);
  registerResearchWorkObjects(catalog);
}

}  // namespace qzv::procs
