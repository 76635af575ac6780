#pragma once
// Registers the system objects (users and groups, task tree, rights, record
// states, constants) with their mappers.
class TSDSession;
class TDMSession;

void registerSystemObjects();
// Creates the tables of the system objects in a new database.
void CreateSystemTables(TSDSession *Session);
// Adds the well-known groups that the database lacks, and the root node (-1) of the task tree.
void CreateSystemRows(TDMSession *Session);
