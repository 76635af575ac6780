#pragma once
// The record of a dialog: the edited domain object seen through property
// paths ("Name", "Org.Name"), which the own data-aware controls show and
// change. It takes the place of the dataset over the one edited record.
#include "form_services.h"
#include "fw_pd_object.h"
#include <QObject>
#include <QPointer>


// What a property path holds, as the editors need to know it.
enum class TFieldKind { Unknown, String, Integer, Identifier, Float, Boolean, Date, DateTime, Time, Object };

class TFormBinder : public QObject, public IFormDataSource
{
    Q_OBJECT
public:
    explicit TFormBinder(QObject *Parent = nullptr);

    void SetObject(TPDObject *Obj);
    TPDObject *Object() const { return m_object; }
    // Edit state: values may be changed (insert, edit and copy modes).
    void SetEditing(bool On);

    bool HasRecord() const override { return m_object != nullptr; }
    bool HasField(const QString &Field) const override;
    QVariant FieldValue(const QString &Field) const override;
    // Raises "Поле <field> не может быть изменено" when the path cannot be written.
    void SetFieldValue(const QString &Field, const QVariant &Value) override;
    bool IsEditing() const override { return m_editing && m_object; }
    void Reopen() override;

    // A control's own change: written like SetFieldValue, without reloading that control.
    void Post(QObject *Source, const QString &Field, const QVariant &Value);
    TFieldKind FieldKind(const QString &Field) const;
    // Reloads every control from the record.
    void Refresh() { emit Changed(nullptr); }

signals:
    // The record's values changed; Source (when given) keeps what it shows.
    void Changed(QObject *Source);
    void EditingChanged(bool Editing);

private:
    QPointer<TPDObject> m_object;
    bool m_editing = false;
};
