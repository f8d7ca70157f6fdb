// The older company chooser over the DBF catalogs of users and companies. No
// menu or screen opens it; a host program that keeps the current user and
// company in program-wide variables, and has the current user's companies
// open in the work area CAUSUAEMPR, calls it by name.
//
// Tables of the installation root, opened shared in new areas:
// CATAUSNO (alias MNCATAUSNO), ordered by the user key CLVUSU through its
// index CATAUSNO.NTX: per user and company NUMEMP, ATEUSU (the user may work with
// every company) and TDAEMP (1: access); CATAEMPR (alias MNCATAEMPR), ordered
// by NUMEMP through its index CATAEMPR.NTX: NUMEMP and NOMEMP.
#pragma once

#include <string>

// Shows the chooser; the choice and the other UDS_ variables end in "DATOUSUA.MEM".
void SELEEMPR();
// What a column of the list shows for the current record of CAUSUAEMPR: 1 the
// chosen-company picture ("FINGER" or "Nada"), 2 the access picture ("ON" or
// "OFF"), 3 the company number, 4 the company's name.
std::string SEELEE(int column);
// The list's keys: Enter makes the row's company the chosen one.
void SELEMPUSU(int key);
// The close check: takes the list's company and saves the UDS_ variables; always true.
bool SEEMFIN();
