#pragma once
// Conditions on lists of identifiers, written by the program from numbers
// only (never from a caller's text), in pieces the server accepts.
#include "fw_types.h"
#include <QList>
#include <QString>

// "(Column in (1,2) or Column in (3))" for In, "(Column not in (1,2) and
// Column not in (3))" otherwise, at most 1000 identifiers a piece. An empty
// list selects nothing for In and everything (but identifier 0) otherwise.
QString IDListCondition(const QString &Column, const QList<TObjectID> &IDs, bool In);
