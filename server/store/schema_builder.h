#pragma once
// A compact way to write table descriptions: one text per column,
// "Name type[flags] [=default]".
//   type: i integer, f float, t text, b blob, l boolean, d date-time
//   flags: ! not null, * part of the primary key, + identity primary key
// Example: "SLMax i! =0".

#include <initializer_list>
#include <string>
#include <vector>

#include "server/store/schema.h"

namespace qzv::store::schema_detail {

class Table {
 public:
  Table(std::string name, std::string comment, std::initializer_list<const char*> columns);
  Table& unique(std::vector<std::string> columns);
  Table& uniqueWhere(std::vector<std::string> columns, std::string where);
  Table& index(std::vector<std::string> columns);
  Table& indexWhere(std::vector<std::string> columns, std::string where);
  Table& references(std::vector<std::string> columns, std::string table, std::vector<std::string> refColumns);
  Table& check(std::string expression);
  TableSchema build() const { return t_; }

 private:
  TableSchema t_;
};

using Tables = std::vector<TableSchema>;

// One group of tables each; called in this order.
void addReferenceTables(Tables& out);     // settings, units, places, code lists
void addAcademicTables(Tables& out);      // majors, programmes, courses, terms, students
void addTeachingTables(Tables& out);      // sections, timetable, registrations, marks, fees, exams
void addDocumentTables(Tables& out);      // files, syllabi, library
void addResearchTables(Tables& out);      // research notices to participants
void addServerTables(Tables& out);        // machines, runs, logons, sessions, codes, outbox, audit

}  // namespace qzv::store::schema_detail
