#pragma once
// A row of the identifier counters and its mapper. Identifier scripts are
// found by this class's table ("SQL\SEQUENCES\GetNextID.sql").
#include "fw_sql_object3.h"

class TpdSequences : public TPDObject
{
    Q_OBJECT
    V_STR(Name)
    V_ID(FValue)
public:
    Q_INVOKABLE explicit TpdSequences(TFWObject *AOwner = nullptr) : TPDObject(AOwner) {}
};

class TSQLpdSequences : public TSQLObject3
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSQLpdSequences(TDMSession *Session);
    void GetTableName(QString &Name) const override { Name = QStringLiteral("SEQUENCES"); }
};

// Registers the class and installs the identifier script of mode 2: the
// script "GetNextID" of TpdSequences with the variable Name ("S_" + table)
// gives the new identifier in the first column of its first row.
void registerSequences();
