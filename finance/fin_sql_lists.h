#pragma once
// Helpers of the finance mappers' own statements: conditions on lists of
// identifiers, written by the program from numbers only (never from a
// caller's text), in pieces the server accepts; and parameters that belong
// to one statement only.
#include "fw_sql_object.h"
#include "fw_types.h"
#include <QList>
#include <QString>

// "(Column in (1,2) or Column in (3))" for In, "(Column not in (1,2) and
// Column not in (3))" otherwise, at most 1000 identifiers a piece. An empty
// list selects nothing for In and everything (but identifier 0) otherwise.
QString IDListCondition(const QString &Column, const QList<TObjectID> &IDs, bool In);

// A date column's value as the program keeps dates; 0 for NULL.
TDateTime SqlDateValue(const QVariant &Value);

// Parameters set on a column-map mapper for one statement: they leave its
// list when the scope ends, or they would become columns of its next insert
// and update.
class TQueryParams
{
public:
    explicit TQueryParams(TSQLObjectBase *Mapper) : m_mapper(Mapper), m_count(Mapper->Params().Count()) {}
    ~TQueryParams() { m_mapper->Params().Truncate(m_count); }
    TQueryParams(const TQueryParams &) = delete;
    TQueryParams &operator=(const TQueryParams &) = delete;

private:
    TSQLObjectBase *m_mapper;
    int m_count;
};
