/*
 * Gives two families of grid dialogs a head panel and a document save that leaves the dialog open.
 * The dialog constructors build the panel first and hand it to TGridDlgSupport, which adds the
 * save button and the shortcuts. SaveExecute posts edits, checks the lock, writes and commits;
 * relock then takes the row again, as the commit let it go. If that fails, m_lockLost makes
 * HoldLock try once more before the next write, using the change time in m_savedAt.
 */
#include "form_base_grid_dlg.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "list_core.h"
#include "ui_service.h"
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The head goes above the lines.
QWidget *makeHead(TFormBaseCxGrid *Form, bool Newer)
{
    QWidget *head = Newer ? static_cast<QWidget *>(new QGroupBox(Form->ClientArea)) : new QFrame(Form->ClientArea);
    head->setObjectName(QStringLiteral("PanelHead"));
    head->setMinimumHeight(Newer ? 123 : 145);
    static_cast<QVBoxLayout *>(Form->ClientArea->layout())->insertWidget(0, head);
    return head;
}
} // namespace

TGridDlgSupport::TGridDlgSupport(TFormBaseCxGrid *Form, QWidget *Head, bool Newer)
    : PanelHead(Head), m_form(Form), m_newer(Newer)
{
    btSave = new QPushButton(QStringLiteral("Сохранить"), Form->ButtonPanel);
    btSave->setObjectName(QStringLiteral("btSave"));
    btSave->setToolTip(QStringLiteral("Сохранить документ"));
    // Push buttons in a QDialog are auto-default, so without this Enter could press the save
    // button.
    btSave->setAutoDefault(false);
    static_cast<QHBoxLayout *>(Form->ButtonPanel->layout())->insertWidget(0, btSave);
    aSaveDoc = new QAction(QStringLiteral("Сохранить"), Form);
    aSaveDoc->setObjectName(QStringLiteral("aSave"));
    aSaveDoc->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    aSaveDoc->setShortcutContext(Qt::WindowShortcut);
    aFocusToGrid = new QAction(Form);
    aFocusToGrid->setObjectName(QStringLiteral("aFocusToGrid"));
    aFocusToGrid->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    aFocusToGrid->setShortcutContext(Qt::WindowShortcut);
    // A shortcut works only once its action belongs to a widget, and here the form is that widget.
    Form->addAction(aSaveDoc);
    Form->addAction(aFocusToGrid);
    // Ctrl+S of the list saves the document here, not a row.
    Form->aSave->setShortcut(QKeySequence());
    QObject::connect(aSaveDoc, &QAction::triggered, Form, [this] { SaveExecute(); });
    QObject::connect(btSave, &QPushButton::clicked, Form, [this] { SaveExecute(); });
    QObject::connect(aFocusToGrid, &QAction::triggered, Form, [this] { FocusToGrid(); });
}

void TGridDlgSupport::SetHeadReadOnly(bool Value)
{
    // A repeated call with the same value does nothing, so a widget put into the head after the
    // last switch does not get its state that way.
    if (Value == m_headReadOnly)
        return;
    m_headReadOnly = Value;
    for (QObject *o : PanelHead->children())
        if (auto *w = qobject_cast<QWidget *>(o))
            m_form->SetControlReadOnly(Value, w);
}

void TGridDlgSupport::SaveExecute()
{
    if (!m_form->EditObject || m_form->GetEditMode() == emView || m_form->ReadOnly())
        return;
    // Both posts come before the checks, so that what is still being edited is part of what gets
    // checked and saved.
    m_form->PostPendingEdits();
    m_form->PostRow();
    try {
        // The first false ends the save before the commit; the lock comes first, so that no check
        // or write runs without it.
        if (!HoldLock() || !m_form->CheckBeforeSave() || !m_form->Save())
            return;
        m_form->EditObject->Save();
        m_form->GetSession()->Commit();
    } catch (const EAbort &) {
        return;
    } catch (const EVeltraError &e) {
        Ui().message(e.message(), UiMessageKind::Error);
        return;
    }
    if (TParamsEdit *p = m_form->EditParams())
        p->SavedInDialog = true;
    m_form->Binder->Refresh();
    if (m_newer)
        ShowTrayBalloon(QStringLiteral("Сохранение документа"), QStringLiteral("Документ сохранен"), BalloonKind::Info);
    else
        Ui().message(QStringLiteral("Документ сохранен."));
    relock();
}

void TGridDlgSupport::relock()
{
    TPDObject *o = m_form->EditObject;
    if (!o->HasID())
        return;
    // The object was just written: its change time is the row's.
    m_savedAt = o->GetChangeTime();
    // A refused lock is only remembered here: the document is already committed, and HoldLock
    // deals with the loss before the next write.
    m_lockLost = !CheckLockState(o->Lock());
}

bool TGridDlgSupport::HoldLock()
{
    TPDObject *o = m_form->EditObject;
    if (!m_lockLost || !o)
        return true;
    // Compared with the row as this dialog left it, not with the edits since.
    const TDateTime edited = o->GetChangeTime();
    // Lock works with the object's own change time, so the saved one is put in for the call and
    // the edited one put back on both ways out. With 10:00 saved and 10:05 in the object since,
    // the lock is tried with 10:00.
    o->SetChangeTime(m_savedAt);
    int state = lrError;
    try {
        state = o->Lock();
    } catch (...) {
        o->SetChangeTime(edited);
        throw;
    }
    o->SetChangeTime(edited);
    m_lockLost = !CheckLockState(state);
    return !m_lockLost;
}

void TGridDlgSupport::FocusToGrid()
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus || (focus != m_form->Grid && !m_form->Grid->isAncestorOf(focus))) {
        m_form->Grid->setFocus();
        return;
    }
    // The search goes through the head at any depth and takes the first enabled widget that
    // accepts Tab; if there is none, the focus stays in the grid.
    for (QWidget *w : PanelHead->findChildren<QWidget *>())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled()) {
            w->setFocus();
            return;
        }
}

void TGridDlgSupport::CancelLines()
{
    if (m_form->FDataset->Active() && m_form->FDataset->Editing())
        m_form->FDataset->Cancel();
}

// ---- TFormBaseCxGridDlg

TFormBaseCxGridDlg::TFormBaseCxGridDlg(QWidget *AOwner, const QString &Section) : TFormBaseCxGrid(AOwner, Section)
{
    PanelHead = makeHead(this, true);
    Dlg = std::make_unique<TGridDlgSupport>(this, PanelHead, true);
}

TFormBaseCxGridDlg::~TFormBaseCxGridDlg() = default;

void TFormBaseCxGridDlg::InitDialog()
{
    TFormBaseCxGrid::InitDialog();
    if (GetEditMode() == emCopy)
        SetHeadReadOnly(false);
    SetMultiSelect(true);
}

// ---- TFormBaseDBGridDlg

TFormBaseDBGridDlg::TFormBaseDBGridDlg(QWidget *AOwner, const QString &Section) : TFormBaseDBGrid(AOwner, Section)
{
    PanelHead = makeHead(this, false);
    Dlg = std::make_unique<TGridDlgSupport>(this, PanelHead, false);
    ListSet->hide();
}

TFormBaseDBGridDlg::~TFormBaseDBGridDlg() = default;

TFormBaseGridDetails::TFormBaseGridDetails(QWidget *AOwner, const QString &Section) : TFormBaseDBGridDlg(AOwner, Section)
{
    // setWindowFlags replaces the whole set, so every wanted button has to be listed.
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowContextHelpButtonHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
}

int ExecDialogForObjectValue(const TFormClass *DialogClass, TPDObject *Obj, const QVariant &Value, int EditMode,
                             TDMSession *Session, TPDObject *Master)
{
    return ExecEditDialogSession(DialogClass, Obj, EditMode, Session, Value, Master);
}

int ExecDialogForObject(const TFormClass *DialogClass, TPDObject *Obj, int EditMode, TDMSession *Session,
                        TPDObject *Master)
{
    // QString() makes a valid variant holding an empty text, which differs from an unset QVariant.
    return ExecDialogForObjectValue(DialogClass, Obj, QString(), EditMode, Session, Master);
}
