#pragma once
// "Свойства": the dialog of one task-tree node with the pages "Главное" (its
// properties: name, number, module, window class, settings, filters, state,
// links and icon) and "Права" (its rights entries and, for the focused entry,
// the owners rows). Only administrators change the node's properties. Rights changes are saved as they are made, through
// the checks of sys_admin; EditNode commits them on OK and rolls them back on
// "Отмена".
#include "form_base.h"
#include <QPointer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TpdIcon;
class TpdTreeRightsList;

inline const QString kInheritedRightsQuestion =
    QStringLiteral("Вы изменяете наследуемые права для этого узла.\r\n\r\nСкопировать права родительского узла?");
inline const QString kApplyToChildrenQuestion = QStringLiteral("Применить назначенные права ко всем дочерним узлам?");

class TFormTreeDlg : public TFormBase
{
    Q_OBJECT
    VELTRA_FORM(TFormTreeDlg)
public:
    TFormTreeDlg(QWidget *AOwner, const QString &Section);
    ~TFormTreeDlg() override;
    // Shows the dialog for Node; true when it closed with OK (then committed).
    static bool EditNode(TpdTree *Node);

    void SetUp(TpdTree *Node);
    // Shows the entries of N (the edited node or the ancestor they come from).
    void ShowNodeDlgRights(TpdTree *N);
    // Before any change of rights shown as inherited: false stops the change.
    bool ConfirmOwnRights();
    void RightsAddClick();
    void RightsDeleteClick();
    // The owners rows of the focused entry.
    void OwnersAddClick();
    void OwnersDeleteClick();
    void IconClick();
    // "Номер": the number of another node brings copies of that node's rights.
    void NumValidate();
    // "Название": a window class of the catalogue gives number, module, class and name.
    void NameButtonClick();
    // "Состояние": a record state of the node's number.
    void ConditionButtonClick();
    // "Настройка колонок": a ".column" file of the reports folder, named without folder and extension.
    void FormSettingsButtonClick();
    // Saves; false keeps the dialog open.
    bool SaveData();

    QTabWidget *pcPages;
    QLineEdit *edID, *edName, *edNum, *edDll, *edForm, *edFormSettings, *edFilterName, *edFilterSQL, *edOrder,
        *edCondition, *edSyncURL, *edHelpURL;
    QCheckBox *cbShowToolbar, *cbIsClone;
    QToolButton *btName, *btFormSettings, *btCondition;
    QLabel *lbTitle, *lbIcon, *InheritedFromParent;
    QPushButton *btIcon;
    QTreeWidget *lvRights, *lvOwners;
    QPushButton *btRightsAdd, *btRightsDelete, *btOwnersAdd, *btOwnersDelete, *btOK, *btCancel;
    bool RightsChanged = false;

    enum { colName = 0, colEnabled, colAdmin, colOnlyOwn };

private:
    void showOwners();
    void entryEdited(QTreeWidgetItem *Row);
    void ownerEdited(QTreeWidgetItem *Row);
    TObjectID focusedEntryGroup() const;
    void focusEntry(TObjectID GroupID);
    template <class F> bool change(F &&Command);
    void showIcon(TpdIcon *Icon);
    void showCondition();
    QPointer<TpdTree> m_node;
    QPointer<TpdTreeRightsList> m_rights;
    bool m_filling = false;
    bool m_admin = false;
    qint64 m_checkedNum = 0;
    // Chosen here, written to the node by OK.
    TObjectID m_iconID = 0, m_conditionID = 0;
};
