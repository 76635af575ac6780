#pragma once
// Small shared types of the finance model: the side of a debt or an entry,
// the contract's payment kinds, and the code a new child of a coded tree
// record gets.
#include <QString>
#include <QStringList>

class TpdObjectParented;

// Stored in type_dk columns as its ordinal.
enum TTypeDK { tdkNone = 0, tdkDebet = 1, tdkCredit = 2 };
inline int TypeDKToInt(TTypeDK Value) { return int(Value); }
// "", "Доход", "Расход", by ordinal.
const QStringList &TypeDKNames();

// The contract's kind of payment, by TypeOpl: "По факту", "Предоплата".
const QStringList &ContractPayTypeNames();

// The code for a new child of a record whose children carry codes such as
// 01:03: the largest number after the last ":" or "." of a child's code, plus
// one (the first child of a record without children gets 2), with a leading
// zero below 10, after the record's own code and ":". The children are read
// from the database.
QString NextChildKod(TpdObjectParented *Parent);
QString NextChildKod(const QString &ParentKod, const QStringList &ChildKods);
