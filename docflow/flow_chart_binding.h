#pragma once
// The binding of a scheme object to a business object. It lives inside the
// scheme, as a record of ";"-separated fields in the scheme object's custom
// data string: field 1 is the business object's identifier, field 2 the
// number of the task-tree node whose rights govern the pattern object's run
// lines; the other fields are kept empty.
//
// Business objects themselves come with a later step: until then they are
// named here only by their identifiers and reached through a finder that the
// step installs (SetFlowObjectFinder). Without a finder no identifier is found.
#include "fw_types.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// A record with every field empty: eleven separators.
QString NewBindingRecord();
// The text after the N-th separator up to the next; empty when the record has fewer separators.
QString GetBindingField(const QString &Record, int N);
// Record with field N replaced by Value; an empty record starts as a new one.
QString SetBindingField(const QString &Record, int N, const QString &Value);

// Field 1 as an identifier, 0 when it is not one.
TObjectID BindingFlowObjectID(const QString &Record);
// Field 2 as a node number, 0 when it is not a whole number.
int BindingTreeNum(const QString &Record);

// What the binding needs to know of a business object.
struct TFlowBoundObject {
    TObjectID ID = 0;
    QString Name;
    int ObjectTypeInt = 0;  // 0 operation, 1 close procedure, 2 export procedure, 3 condition, 4 choice
    QString FlowPdClassOut; // the domain class of the documents it gives out
};
using TFlowObjectFinder = std::function<std::optional<TFlowBoundObject>(TObjectID)>;
void SetFlowObjectFinder(TFlowObjectFinder Finder);
// The business object with that identifier, or none (also for 0).
std::optional<TFlowBoundObject> FindFlowObject(TObjectID ID);
// "Бизнес операция", "Процедура закрытия" … by object type; empty out of range.
QString FlowObjectTypeName(int ObjectTypeInt);

// The class and type of the documents flowing into a scheme object.
struct TFlowIncoming {
    QString InputClass; // empty when nothing flows in
    int InputType = 0;  // the object type of the first incoming business object
};
// Checks the binding records of the sources of an object's incoming
// connections, in order: each must name an existing business object, and all
// must give out the same class.
TFlowIncoming CheckIncomingBindings(const QStringList &SourceRecords);
