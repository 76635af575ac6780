/*
 * Supplies the display names of two stored ordinals and works out the code of a new child in a
 * coded tree. The overload taking a record collects the children's codes and leaves the arithmetic
 * to the one taking strings.
 */
#include "fin_pd_types.h"
#include "sprstd_pd_object_parent.h"
#include <algorithm>
#include <memory>

const QStringList &TypeDKNames()
{
    static const QStringList names = {QString(), QStringLiteral("Доход"), QStringLiteral("Расход")};
    return names;
}

const QStringList &ContractPayTypeNames()
{
    static const QStringList names = {QStringLiteral("По факту"), QStringLiteral("Предоплата")};
    return names;
}

QString NextChildKod(const QString &ParentKod, const QStringList &ChildKods)
{
    qint64 top = ChildKods.isEmpty() ? 1 : 0;
    for (const QString &kod : ChildKods) {
        // Without a separator both searches give -1, so the whole code is read as the number.
        // Children "01:03" and "01:07" under "01" give "01:08"; a tail that is no number counts as
        // 0.
        const qsizetype cut = std::max(kod.lastIndexOf(QLatin1Char(':')), kod.lastIndexOf(QLatin1Char('.')));
        bool ok = false;
        const qint64 n = kod.mid(cut + 1).trimmed().toLongLong(&ok);
        top = std::max(top, ok ? n : 0);
    }
    ++top;
    const QString number = top < 10 ? QLatin1Char('0') + QString::number(top) : QString::number(top);
    return ParentKod.isEmpty() ? number : ParentKod + QLatin1Char(':') + number;
}

QString NextChildKod(TpdObjectParented *Parent)
{
    const QByteArray field = Parent->KodFieldName().toLatin1();
    QStringList kods;
    // A record without an identifier is treated as childless, so its first child gets number 02.
    if (Parent->HasID()) {
        // Fresh from the database: another user may have added a child since
        // the record's own children were read.
        std::unique_ptr<TpdObjectParentedList> children(
            TpdObjectParentedList::CreateChildren(Parent, QString(), Parent->GetID(), Parent->metaObject()));
        for (int i = 0; i < children->Count(); ++i)
            kods << children->Items(i)->property(field.constData()).toString();
    }
    return NextChildKod(Parent->property(field.constData()).toString(), kods);
}
