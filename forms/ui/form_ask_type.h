#pragma once
// The question of the object copy when an imported record meets a local
// record with the same code: property by property the local and the imported
// value, the imported value correctable, and the answer.
#include <QDialog>

class QCheckBox;
class QPushButton;
class QTreeWidget;
class TPDObject;

class TFormAskType : public QDialog
{
    Q_OBJECT
public:
    explicit TFormAskType(QWidget *Parent = nullptr);

    // Lists the properties that differ; false when none differs.
    bool ListDifferences();
    // Writes an edited imported value, saves the imported object, finds the
    // local record by the imported code again and lists the differences anew.
    void ImportedValueEdited(const QString &PropName, const QString &Text);

    TPDObject *LocalObject = nullptr;
    TPDObject *ImportedObject = nullptr;
    QTreeWidget *lwObjects;
    QPushButton *btYes, *btNo, *btNew, *btCancel;
    QCheckBox *chAll;
    // The button that closed the dialog.
    QPushButton *Answer = nullptr;

private:
    bool m_filling = false;
};

// The conflict question of the object copy: 1 keep the local record, 2 take
// the imported values, 3 store the imported record as a new one; ForAll
// gives the same answer for the class's further conflicts. "Отмена" raises
// TIgnorExportException "Операция прервана пользователем". Without any
// difference the answer is 1 and nothing is shown.
int AskCopyObject(TPDObject *LocalObject, TPDObject *ImportedObject, bool &ForAll);
