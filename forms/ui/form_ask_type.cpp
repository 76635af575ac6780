/*
 * Shows two records side by side in a modal dialog and turns the button pressed into a number for
 * the caller. AskCopyObject sets both object pointers, which ListDifferences needs, and runs the
 * dialog only when that method finds a difference. An edit in the imported column goes from the
 * tree's itemChanged signal to ImportedValueEdited, which writes and saves the imported object,
 * loads the local one again and refills the tree. While the tree is being filled, m_filling keeps
 * that same signal from being taken for an edit.
 */
#include "form_ask_type.h"
#include "form_base_db.h"
#include "conventions.h"
#include "fw_txt.h"
#include "qdl_controls.h"
#include "ui_service.h"
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// The order must match the header labels and the string list given to each tree item. clProp
// carries the property name an edit is written back by.
enum Column { clCaption = 0, clTo, clFrom, clProp, clReadOnly };

// The value as the user reads it: dates as dates, numbers in the program's format.
QString valueText(const QObject *Obj, const QMetaProperty &P)
{
    const QVariant v = P.read(Obj);
    if (P.metaType().id() != QMetaType::Double)
        return v.toString();
    // Dates are held as doubles too, so only the declared type name tells them from plain numbers.
    const QString kind = PropTypeName(Obj->metaObject(), P);
    const double d = v.toDouble();
    if (kind == QLatin1String("TDate"))
        return dt::dateToStr(d);
    // Zero stands for no date and reads as blank; ImportedValueEdited turns blank text back into
    // 0.
    if (kind == QLatin1String("TDateTime"))
        return d == 0 ? QString() : dt::dateTimeToStr(d);
    return FloatToStr(d);
}

// A property of a type not listed here, bool for example, gets no row and cannot make the objects
// differ.
bool counts(const QMetaProperty &P)
{
    switch (P.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Double:
    case QMetaType::QString:
        return true;
    default:
        return false; // identifiers (64-bit) and everything else
    }
}

bool codesDiffer(const QVariant &A, const QVariant &B)
{
    // A plain number converts to an empty list, so 5 against the list [5] differs by size, 0 to 1.
    // Elements and single codes are compared as text, so the number 7 equals the string "7".
    if (A.typeId() == QMetaType::QVariantList || B.typeId() == QMetaType::QVariantList) {
        const QVariantList a = A.toList(), b = B.toList();
        if (a.size() != b.size())
            return true;
        for (int i = 0; i < a.size(); ++i)
            if (a[i].toString() != b[i].toString())
                return true;
        return false;
    }
    return A.toString() != B.toString();
}
} // namespace

TFormAskType::TFormAskType(QWidget *Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("Копирование объектов"));
    auto *lay = new QVBoxLayout(this);
    lwObjects = new QTreeWidget(this);
    lwObjects->setObjectName(QStringLiteral("lwObjects"));
    lwObjects->setRootIsDecorated(false);
    lwObjects->setHeaderLabels({QStringLiteral("Название"), QStringLiteral("Куда"), QStringLiteral("Откуда"),
                                QString(), QString()});
    lwObjects->setColumnHidden(clProp, true);
    lwObjects->setColumnHidden(clReadOnly, true);
    lwObjects->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                               | QAbstractItemView::SelectedClicked);
    lay->addWidget(lwObjects, 1);
    auto *bottom = new QHBoxLayout;
    chAll = new QCheckBox(QStringLiteral("Для всех"), this);
    chAll->setChecked(true);
    bottom->addWidget(chAll);
    bottom->addStretch(1);
    btYes = new QPushButton(QStringLiteral("Да"), this);
    btNo = new QPushButton(QStringLiteral("Нет"), this);
    btNew = new QPushButton(QStringLiteral("Новый"), this);
    btCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btYes->setDefault(true);
    for (QPushButton *b : {btYes, btNo, btNew, btCancel}) {
        bottom->addWidget(b);
        // Every button accepts the dialog, so only Answer tells them apart; it stays null when the
        // dialog is closed without a button.
        connect(b, &QPushButton::clicked, this, [this, b] {
            Answer = b;
            accept();
        });
    }
    lay->addLayout(bottom);
    resize(560, 360);
    connect(lwObjects, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *Item, int Column) {
        if (m_filling || Column != clFrom)
            return;
        try {
            ImportedValueEdited(Item->text(clProp), Item->text(clFrom));
        } catch (const EVeltraError &e) {
            Ui().message(e.message(), UiMessageKind::Error);
            // The refill puts the object's current value back in place of the rejected text. It
            // also deletes all tree items, so Item must not be used after it.
            ListDifferences();
        }
    });
}

bool TFormAskType::ListDifferences()
{
    m_filling = true;
    lwObjects->clear();
    bool differs = false;
    // Inherited properties have the lower indexes, so the loop stops at the count of TPDObject.
    // With 4 properties there and 10 in all it runs from 9 down to 4.
    const QMetaObject *m = ImportedObject->metaObject();
    // The stamps and the identifier of the base object are no data to resolve.
    for (int i = m->propertyCount() - 1; i >= TPDObject::staticMetaObject.propertyCount(); --i) {
        const QMetaProperty p = m->property(i);
        if (!counts(p) || PropTypeName(m, p).compare(QLatin1String("TObjectID"), Qt::CaseInsensitive) == 0)
            continue;
        // Looked up by name because the two objects need not have the same class; a property the
        // local one lacks reads as blank.
        const int localIndex = LocalObject->metaObject()->indexOfProperty(p.name());
        const QString local = localIndex < 0 ? QString() : valueText(LocalObject, LocalObject->metaObject()->property(localIndex));
        const QString imported = valueText(ImportedObject, p);
        // The displayed texts are compared, so two numbers that format alike count as equal.
        if (local != imported)
            differs = true;
        // Equal values still get a row; only a pair blank on both sides is left out.
        if (local.isEmpty() && imported.isEmpty())
            continue;
        QString caption;
        if (!LocalObject->GetPropertyCaption(QString::fromLatin1(p.name()), caption))
            caption = QString::fromLatin1(p.name());
        auto *item = new QTreeWidgetItem(lwObjects, {caption, local, imported, QString::fromLatin1(p.name()),
                                                     p.isWritable() ? QStringLiteral("0") : QStringLiteral("1")});
        // Tree items are not editable by default, so a read-only property stays locked without
        // further work.
        if (p.isWritable()) {
            item->setFlags(item->flags() | Qt::ItemIsEditable);
        } else {
            for (int c = clCaption; c <= clFrom; ++c)
                item->setBackground(c, ReadOnlyColor(true));
        }
    }
    btNew->setEnabled(codesDiffer(LocalObject->KodValue(), ImportedObject->KodValue()));
    m_filling = false;
    return differs;
}

void TFormAskType::ImportedValueEdited(const QString &PropName, const QString &Text)
{
    const QMetaObject *m = ImportedObject->metaObject();
    // PropName comes from the hidden column, which was filled from this same meta-object, so the
    // index is found.
    const QMetaProperty p = m->property(m->indexOfProperty(PropName.toLatin1().constData()));
    QVariant value = Text;
    const QString kind = PropTypeName(m, p);
    if (kind == QLatin1String("TDate") || kind == QLatin1String("TDateTime")) {
        TDateTime d = 0;
        if (!Text.trimmed().isEmpty() && !dt::tryStrToDate(Text, d))
            raiseError(QStringLiteral("'%1' не является допустимой датой").arg(Text));
        value = d;
    } else if (p.metaType().id() == QMetaType::Double) {
        double d = 0;
        if (!Text.trimmed().isEmpty() && !TryStrToFloat(Text, d))
            raiseError(QStringLiteral("'%1' не является числом").arg(Text));
        value = d;
    } else if (p.metaType().id() != QMetaType::QString) {
        // Blank text is an error here, while for dates and doubles it means 0.
        bool ok = false;
        value = Text.trimmed().toInt(&ok);
        if (!ok)
            raiseError(QStringLiteral("'%1' не является целым числом").arg(Text));
    }
    if (!SetPropPathValue(ImportedObject, PropName, value))
        raiseError(QStringLiteral("Поле %1 не может быть изменено").arg(PropName));
    ImportedObject->Save();
    // The edit may have changed the code, so the local record is looked up by the new one before
    // listing; otherwise the rows would compare against the earlier record.
    LocalObject->LoadByKodValue(ImportedObject->KodValue());
    ListDifferences();
}

int AskCopyObject(TPDObject *LocalObject, TPDObject *ImportedObject, bool &ForAll)
{
    TFormAskType dlg(ApplicationMainWindow());
    dlg.setWindowTitle(dlg.windowTitle() + QLatin1Char(' ') + ImportedObject->GetClassDisplayName());
    dlg.LocalObject = LocalObject;
    dlg.ImportedObject = ImportedObject;
    // Returns before ForAll is touched, so the caller's value stands when nothing was asked.
    if (!dlg.ListDifferences())
        return 1;
    dlg.exec();
    ForAll = dlg.chAll->isChecked();
    if (dlg.Answer == dlg.btYes)
        return 2;
    if (dlg.Answer == dlg.btNew)
        return 3;
    if (dlg.Answer == dlg.btCancel)
        throw TIgnorExportException(QStringLiteral("Операция прервана пользователем"));
    // Reached by btNo and by closing the dialog without a button.
    return 1;
}
