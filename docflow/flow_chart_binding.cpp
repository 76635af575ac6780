/*
 * Reads and writes the text record that ties a scheme object to a business object, and checks the
 * objects feeding into one. The field functions work on text alone. Whatever concerns the business
 * object itself goes through one finder shared by the whole process, so SetFlowObjectFinder has to
 * run before a look-up or a check of incoming records can succeed.
 */
#include "flow_chart_binding.h"
#include "veltra_error.h"

namespace {
constexpr int kSeparators = 11;

TFlowObjectFinder &finder()
{
    // Built on first use, so a finder can be installed regardless of the order in which other
    // files set up their statics.
    static TFlowObjectFinder f;
    return f;
}
} // namespace

QString NewBindingRecord()
{
    return QString(kSeparators, QLatin1Char(';'));
}

QString GetBindingField(const QString &Record, int N)
{
    if (N < 0)
        return QString();
    // Empty parts are kept, so field numbers hold: in ";42;7" field 1 is "42" and field 2 is "7".
    const QStringList fields = Record.split(QLatin1Char(';'));
    return N < fields.size() ? fields.at(N) : QString();
}

QString SetBindingField(const QString &Record, int N, const QString &Value)
{
    // Value must not contain ";", or the fields after N would shift on the next read.
    QStringList fields = (Record.isEmpty() ? NewBindingRecord() : Record).split(QLatin1Char(';'));
    // A short record from elsewhere grows to reach the field.
    while (fields.size() <= N)
        fields.append(QString());
    fields[N] = Value;
    return fields.join(QLatin1Char(';'));
}

TObjectID BindingFlowObjectID(const QString &Record)
{
    bool ok = false;
    const TObjectID id = GetBindingField(Record, 1).trimmed().toLongLong(&ok);
    return ok ? id : 0;
}

int BindingTreeNum(const QString &Record)
{
    bool ok = false;
    const int num = GetBindingField(Record, 2).trimmed().toInt(&ok);
    return ok ? num : 0;
}

void SetFlowObjectFinder(TFlowObjectFinder Finder)
{
    finder() = std::move(Finder);
}

std::optional<TFlowBoundObject> FindFlowObject(TObjectID ID)
{
    if (ID == 0 || !finder())
        return std::nullopt;
    auto found = finder()(ID);
    // A finder may also answer with an object whose ID is 0; that counts as not found, so callers
    // need to test only the optional.
    if (found && found->ID == 0)
        return std::nullopt;
    return found;
}

QString FlowObjectTypeName(int ObjectTypeInt)
{
    static const QStringList names{QStringLiteral("Бизнес операция"), QStringLiteral("Процедура закрытия"),
                                   QStringLiteral("Процедура экспорта"), QStringLiteral("Процедура условия"),
                                   QStringLiteral("Выбор ИЗ")};
    return ObjectTypeInt >= 0 && ObjectTypeInt < names.size() ? names.at(ObjectTypeInt) : QString();
}

TFlowIncoming CheckIncomingBindings(const QStringList &SourceRecords)
{
    TFlowIncoming result;
    bool first = true;
    for (const QString &record : SourceRecords) {
        const auto obj = FindFlowObject(BindingFlowObjectID(record));
        if (!obj)
            throw EVeltraError(QStringLiteral("Связные объекты не определены."));
        // The first record sets the class the others are compared with; their object types may
        // differ. With no records the defaults are returned.
        if (first) {
            result.InputClass = obj->FlowPdClassOut;
            result.InputType = obj->ObjectTypeInt;
            first = false;
        } else if (obj->FlowPdClassOut != result.InputClass) {
            throw EVeltraError(QStringLiteral("Входящие объекты имеют разные ПД для связки."));
        }
    }
    return result;
}
