#pragma once
// Our Qt SQL driver for Firebird over the client library's object interface.
//
// Transactions are read committed (record versions), so a read sees what
// others committed; a lock on a row that another open transaction changed
// answers at once (or after the connection's lock wait) instead of hanging.
// Statements are prepared once and run in any transaction of the connection.
// A select (not "for update") outside the connection's transaction reads in a
// read-only transaction of its own, which ends when the select is read to its end (or
// finished, or run again).
//
// Results read forward only, whatever QSqlQuery::setForwardOnly says: rows
// are not cached. A move back (previous(), seek() to a row already passed,
// first() after reading on, next() after seek(QSql::BeforeFirstRow)) returns
// no row and sets a StatementError saying so; run the query again instead.
// last() reads on to the end. The values of the current row, blobs too, stay
// readable after its transaction ends.
//
// Connect options, "NAME=value" separated by ";":
//   ISC_DPB_LC_CTYPE=UTF8   client character set (default UTF8)
//   ISC_DPB_SQL_ROLE_NAME=R role
//   LOCK_TIMEOUT=n          seconds a statement waits for a locked row:
//                           0 answers at once (default), -1 waits for good
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtGlobal>

class QSqlQuery;

namespace fb {

// The name under which QSqlDatabase finds the driver.
inline QString driverName() { return QStringLiteral("VFIREBIRD"); }

// Registers the driver with QSqlDatabase; safe to call more than once.
void registerDriver();

// Statements the driver has run in this process, of all its connections
// (benchmarks count the statements of one operation by it).
quint64 statementsRun();

// Binding by position without Qt's lookup of each name (Qt's binding by
// position makes a name of the position and looks that up too): for a query
// of this driver prepared with named placeholders, the placeholder each
// position of the statement stands for, and the values bound to it by
// position, which a caller may set directly. Another driver's query has none
// (an empty list, nullptr).
QStringList placeholderNames(const QSqlQuery &Query);
QList<QVariant> *boundValues(const QSqlQuery &Query);

// QSqlQuery::finish() that makes no new empty error for a query holding none
// (Qt's makes one, an allocation, each time), for a statement run row after
// row. Another driver's query is finished by Qt.
void finish(QSqlQuery &Query);

// A select has no row count before its rows are read: a result counts its
// rows once a reader has fetched this many of them (QSqlQuery::size() is -1
// before that).
constexpr int kSizeCountAfterRows = 10000;

} // namespace fb
