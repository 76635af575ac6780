/*
 * Runs the dialogs that edit one record, working on a private copy so that the caller's object
 * stays as it was until OK. ShowEditDialog creates the form, SetParams makes the copy
 * (EditObject), and InitDialog ties it to the controls through Binder. On OK the pending edits are
 * posted first, then TryOk checks the copy and Save writes it back into the caller's object.
 * Closing by another way goes through FormCloseQuery, which may offer the same save. Without edit
 * parameters there is no record, and OK depends on CheckBeforeOk alone.
 */
#include "form_base_db.h"
#include "fw_sql_object3.h"
#include "form_messages.h"
#include "form_services_ui.h"
#include "conventions.h"
#include "fw_dm_object.h"
#include "fw_main_session.h"
#include "fw_sql_object.h"
#include "fw_text_too_long.h"
#include "qdl_controls.h"
#include "sys_functions.h"
#include "ui_service.h"
#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

namespace {
// A QPointer turns null by itself when the window is destroyed, so ApplicationMainWindow() can
// return null and changeEvent tests for it.
QPointer<QWidget> g_mainWindow;

// ClickFocus takes the control out of the Tab order but still lets the mouse enter it, so
// read-only text can be selected and copied.
void setTabStop(QWidget *w, bool On) { w->setFocusPolicy(On ? Qt::StrongFocus : Qt::ClickFocus); }

void setBase(QWidget *w, const QColor &c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, c);
    w->setPalette(p);
}

void setPanelColor(QWidget *w, const QColor &c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
    // A plain child widget does not paint its Window colour unless it fills its own background.
    w->setAutoFillBackground(true);
}

// The focused editor of a floating-point field takes the program's decimal separator.
TqdlDBEdit *focusedFloatEdit()
{
    auto *e = qobject_cast<TqdlDBEdit *>(QApplication::focusWidget());
    return e && e->IsFloatField() ? e : nullptr;
}

// Turns each point and comma into the program's separator: with a comma set, "1.5" becomes "1,5".
// Text holding neither comes back equal, which FormKeyDown uses to decide whether to touch the
// clipboard.
QString withDecimalSeparator(QString Text)
{
    const QChar sep = FormatSettings().DecimalSeparator;
    for (QChar c : {QLatin1Char('.'), QLatin1Char(',')})
        if (c != sep)
            Text.replace(c, sep);
    return Text;
}
} // namespace

QWidget *ApplicationMainWindow() { return g_mainWindow; }
void SetApplicationMainWindow(QWidget *Window) { g_mainWindow = Window; }

TFormBaseDB::TFormBaseDB(QWidget *AOwner, const QString &Section) : TFormBase(AOwner, Section)
{
    Binder = new TFormBinder(this);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    ClientArea = new QWidget(this);
    ClientArea->setObjectName(QStringLiteral("ClientArea"));
    lay->addWidget(ClientArea, 1);
    BottomPanel = new QFrame(this);
    BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    BottomPanel->setFrameShape(QFrame::StyledPanel);
    // Mouse events of the panel do not arrive at the form itself; the filter lets eventFilter
    // catch the double-click.
    BottomPanel->installEventFilter(this);
    lay->addWidget(BottomPanel);
    auto *bottom = new QHBoxLayout(BottomPanel);
    bottom->setContentsMargins(6, 6, 6, 6);
    bottom->addStretch(1);
    ButtonPanel = new QWidget(BottomPanel);
    ButtonPanel->setObjectName(QStringLiteral("ButtonPanel"));
    bottom->addWidget(ButtonPanel);
    auto *buttons = new QHBoxLayout(ButtonPanel);
    buttons->setContentsMargins(0, 0, 0, 0);
    btnOk = new QPushButton(QStringLiteral("OK"), ButtonPanel);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("Отмена"), ButtonPanel);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    // Push buttons in a QDialog are auto-default, so a plain Enter in an editor could press one.
    // With this off, Ctrl+Enter in FormKeyDown is the keyboard way to OK.
    btnOk->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { CloseWith(mrCancel); });
}

TFormBaseDB::~TFormBaseDB()
{
    // An editor that still has the focus leaves it now, while the record it
    // posts to is there: later, its focus-out would reach a freed record.
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    // The copy goes with its list; nothing may still point at it.
    Binder->SetObject(nullptr);
    delete HeadList;
}

// Takes the parameters and, if they carry an object, makes the working copy. AParams must not be
// null, since Params->Form is written at the end; a form of the TempForCaption section returns
// before that and keeps no parameters.
void TFormBaseDB::SetParams(TParamsBase *AParams)
{
    if (Section() == TempForCaption)
        return;
    // Has to be set before GetSession() and EditParams() below, as the session is taken from
    // Params.
    Params = AParams;
    if (TParamsEdit *p = EditParams(); p && p->Object) {
        TDMSession *session = GetSession();
        const QMetaObject *cls = p->Object->metaObject();
        // The old list takes the previous copy with it, so EditObject is cleared right after and
        // does not dangle if creating the new one throws.
        delete HeadList;
        EditObject = nullptr;
        HeadList = TPDList::CreateFor(nullptr, session, cls, nullptr);
        // The unique_ptr frees the copy if CopyFrom throws. After SetParent the list owns it, so
        // the pointer is released and EditObject is merely a reference to it.
        std::unique_ptr<TPDObject> copy(TPDObject::Create(cls, session));
        copy->CopyFrom(p->Object, false, false);
        copy->SetParent(HeadList);
        EditObject = copy.release();
    }
    Params->Form = this;
}

// Without a working copy nothing counts as modified.
bool TFormBaseDB::IsModified() const { return EditObject && EditObject->Modified(); }

// Runs on each change of the record, so it tests for the star first and the title gets just one.
void TFormBaseDB::MarkModified()
{
    if (!windowTitle().startsWith(QLatin1Char('*')))
        setWindowTitle(QLatin1Char('*') + windowTitle());
}

TDMSession *TFormBaseDB::GetSession() const { return Params && Params->Session ? Params->Session : MainSession(); }

// A form without edit parameters reports emView.
int TFormBaseDB::GetEditMode() const
{
    TParamsEdit *p = EditParams();
    return p ? p->EditMode : emView;
}

void TFormBaseDB::SetEditMode(int Mode)
{
    if (TParamsEdit *p = EditParams())
        p->EditMode = Mode;
}

QVariant TFormBaseDB::GetParamValue() const
{
    TParamsEdit *p = EditParams();
    return p ? p->Value : QVariant();
}

void TFormBaseDB::SetParamValue(const QVariant &Value)
{
    if (TParamsEdit *p = EditParams())
        p->Value = Value;
}

TPDObject *TFormBaseDB::GetMaster() const
{
    TParamsEdit *p = EditParams();
    return p ? p->Master : nullptr;
}

// The cast is dynamic_cast to the data-control interface; a control that does not implement it is
// passed over silently.
void TFormBaseDB::Bind(QWidget *Control, const QString &Field)
{
    if (auto *c = dynamic_cast<TqdlDataControl *>(Control))
        c->SetDataSource(Binder, Field);
}

// The order matters: the binder gets the record, a new record gets its initial values, and Refresh
// then shows them. The reference lists come last because BindRefBookEdits does nothing until the
// binder has a record. In emCopy InitNew is not called, as it would run over the copied values.
void TFormBaseDB::InitDialog()
{
    const int mode = GetEditMode();
    Binder->SetObject(EditObject);
    Binder->SetEditing(mode == emInsert || mode == emEdit || mode == emCopy);
    if (mode == emInsert && EditObject)
        EditObject->InitNew(QVariant());
    Binder->Refresh();
    BindRefBookEdits(this);
}

// Walks the control tree downwards. A widget marked "IsFrame" is skipped with all it contains,
// while a non-zero Tag only keeps that one editor from being filled; its children are still
// visited.
void TFormBaseDB::BindRefBookEdits(QWidget *Control)
{
    if (!Binder->HasRecord())
        return;
    for (QObject *o : Control->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || w->property("IsFrame").toBool())
            continue;
        if (auto *nsi = qobject_cast<TqdlDBNsiEdit *>(w); nsi && nsi->property("Tag").toInt() == 0)
            FillNsiEditList(GetSession(), nsi, Binder);
        BindRefBookEdits(w);
    }
}

// A repeated value is ignored, so controls added after the first call are not brought into line by
// calling it again with the same value.
void TFormBaseDB::SetReadOnly(bool Value)
{
    if (Value == m_readOnly)
        return;
    m_readOnly = Value;
    for (QObject *o : children())
        if (auto *w = qobject_cast<QWidget *>(o))
            SetControlReadOnly(Value, w);
}

// Applies the state to one control or, when no branch knows its type, to its children. Each branch
// that handles a control returns, so inner widgets are not set twice. Push buttons match no branch
// and stay usable in a read-only dialog.
void TFormBaseDB::SetControlReadOnly(bool AReadOnly, QWidget *Control)
{
    TParamsEdit *p = EditParams();
    const int mode = GetEditMode();
    // A form can hold back a control by name in edit and view modes; the return leaves out its
    // children as well.
    if (p && (mode == emEdit || mode == emView) && KeepControlState(Control->objectName()))
        return;
    // A control with a non-zero Tag keeps its own state outside emView, unless the parameters are
    // read-only and this call locks. In emEdit with ReadOnly set, SetReadOnly(true) locks it and
    // SetReadOnly(false) leaves it alone.
    if (Control->property("Tag").toInt() != 0 && p && mode != emView && !(p->ReadOnly && AReadOnly))
        return;
    const QColor color = ReadOnlyColor(AReadOnly);
    if (auto *own = dynamic_cast<TqdlDataControl *>(Control)) {
        own->SetReadOnly(AReadOnly);
        return; // its inner controls are its own business
    }
    // Frames are found by method signature, so no common base class is needed. The method must be
    // a slot or Q_INVOKABLE with exactly this name and a bool argument, or the frame is treated as
    // a plain container.
    if (Control->metaObject()->indexOfMethod("SetFrameReadOnly(bool)") >= 0) {
        QMetaObject::invokeMethod(Control, "SetFrameReadOnly", Q_ARG(bool, AReadOnly));
        return;
    }
    if (auto *e = qobject_cast<QLineEdit *>(Control)) {
        e->setReadOnly(AReadOnly);
        setTabStop(e, !AReadOnly);
        setBase(e, color);
        return;
    }
    if (auto *e = qobject_cast<QPlainTextEdit *>(Control)) {
        e->setReadOnly(AReadOnly);
        setTabStop(e, !AReadOnly);
        setBase(e, color);
        return;
    }
    if (auto *e = qobject_cast<QTextEdit *>(Control)) {
        e->setReadOnly(AReadOnly);
        setTabStop(e, !AReadOnly);
        setBase(e, color);
        return;
    }
    if (auto *e = qobject_cast<QAbstractSpinBox *>(Control)) {
        e->setReadOnly(AReadOnly);
        e->setButtonSymbols(AReadOnly ? QAbstractSpinBox::NoButtons : QAbstractSpinBox::UpDownArrows);
        setTabStop(e, !AReadOnly);
        setBase(e, color);
        return;
    }
    // QComboBox has no read-only mode, so it is disabled instead.
    if (auto *e = qobject_cast<QComboBox *>(Control)) {
        e->setEnabled(!AReadOnly);
        setBase(e, color);
        return;
    }
    // The buttons would still change the value beside a locked text, so they are hidden, and the
    // inner line edit goes through the same rules.
    if (auto *e = qobject_cast<GridButtonEdit *>(Control)) {
        for (int i = 0; i < e->buttonCount(); ++i)
            e->button(i)->setVisible(!AReadOnly);
        SetControlReadOnly(AReadOnly, e->lineEdit());
        return;
    }
    for (QObject *o : Control->children())
        if (auto *w = qobject_cast<QWidget *>(o))
            SetControlReadOnly(AReadOnly, w);
}

// Copies the working copy back into the caller's object. A failure is reported with the shared
// SaveError text on the first line and the original message below it.
bool TFormBaseDB::Save()
{
    try {
        TParamsEdit *p = EditParams();
        if (p && p->Object && EditObject)
            p->Object->CopyFrom(EditObject, false, false);
    } catch (const EVeltraError &e) {
        raiseError(SharedMessage(TSharedMessage::SaveError) + QStringLiteral("\r\n") + e.message());
    } catch (const std::exception &e) {
        raiseError(SharedMessage(TSharedMessage::SaveError) + QStringLiteral("\r\n") + QString::fromUtf8(e.what()));
    }
    return true;
}

// Decides whether the dialog may close with OK. False keeps it open and leaves Result untouched;
// true sets Result, which can be mrCancel when there was nothing to save.
bool TFormBaseDB::TryOk(int &Result)
{
    if (EditParams()) {
        // Comes before the IsModified() test, so a change it makes to the record still counts as
        // one to save.
        BeforeCloseDialog();
        if (!IsModified() || GetEditMode() == emView) {
            Result = mrCancel; // an unchanged dialog never reports OK
            return true;
        }
        try {
            // The lock is asked for first; without it the checks are not run.
            if (!HoldLock() || !CheckBeforeSave())
                return false;
            // A text the column cannot hold is refused while the dialog still shows it.
            CheckTextsFitColumns(EditObject);
            if (!Save())
                return false;
        } catch (const EAbort &) {
            // An EAbort refuses without a message, while the errors caught below show their text.
            // Both keep the dialog open with the edits in it.
            return false;
        } catch (const EVeltraError &e) {
            Ui().message(e.message(), UiMessageKind::Error);
            return false;
        }
        Result = mrOk;
        return true;
    }
    if (!CheckBeforeOk())
        return false;
    Result = mrOk;
    return true;
}

void TFormBaseDB::PostPendingEdits()
{
    // findChildren searches all levels, so editors inside nested panels and frames are reached
    // too.
    for (QWidget *w : findChildren<QWidget *>())
        if (auto *c = dynamic_cast<TqdlDataControl *>(w))
            c->PostPending();
}

bool TFormBaseDB::btnOkClick()
{
    // The editors hand over what is still being typed.
    PostPendingEdits();
    int result = mrNone;
    if (!TryOk(result))
        return false;
    CloseWith(result);
    return true;
}

// Result comes in as the wanted close code and goes out as the final one; false stops the closing.
// A Result of mrOk passes without a question, because TryOk has saved by then.
bool TFormBaseDB::FormCloseQuery(int &Result)
{
    // Must precede IsModified(): a value still being typed would otherwise be lost without the
    // question.
    PostPendingEdits();
    if (EditParams() && (Result == mrNone || Result == mrCancel)) {
        if (IsModified() && GetEditMode() != emView) {
            if (PreventCloseModified())
                return false;
            UiQuestion q;
            q.text = SharedMessage(TSharedMessage::SaveChanges);
            q.caption = SharedMessage(TSharedMessage::Question);
            q.withCancel = true;
            q.defaultButton = UiButton::Yes;
            switch (Ui().ask(q)) {
            case UiButton::Yes:
                // A save that is refused keeps the dialog open: closing would lose the edits.
                return TryOk(Result);
            // No leaves the switch and closes with mrCancel, dropping the working copy's changes.
            // Any other answer, such as Cancel, keeps the dialog open.
            case UiButton::No:
                break;
            default:
                return false;
            }
        }
        BeforeCloseDialog();
        Result = mrCancel;
        return true;
    }
    // Every code other than mrOk ends as mrCancel, for example mrNone on a form without edit
    // parameters.
    if (Result != mrOk)
        Result = mrCancel;
    return true;
}

void TFormBaseDB::FormShow()
{
    TFormBase::FormShow();
    if (TParamsEdit *p = EditParams()) {
        switch (p->EditMode) {
        case emInsert: setWindowTitle(windowTitle() + SharedMessage(TSharedMessage::CaptionInsert)); break;
        case emEdit: setWindowTitle(windowTitle() + SharedMessage(TSharedMessage::CaptionEdit)); break;
        case emView:
            setWindowTitle(windowTitle() + SharedMessage(TSharedMessage::CaptionView));
            SetReadOnly(true);
            break;
        case emCopy: setWindowTitle(windowTitle() + SharedMessage(TSharedMessage::CaptionCopy)); break;
        default: break;
        }
        // Locks the form in any mode. After emView has already done so, the second call has no
        // effect.
        if (p->ReadOnly)
            SetReadOnly(true);
    }
    setPanelColor(BottomPanel, StyleColor());
    setPanelColor(ButtonPanel, StyleColor());
}

// The panel holds OK and Cancel, so a form opened this way has neither button.
void TFormBaseDB::InitMDI(TpdTree *ATree, const QString &Caption)
{
    TFormBase::InitMDI(ATree, Caption);
    BottomPanel->hide();
}

// The list and record classes come from the form class; ListMode and Value do not narrow the
// result here.
TPDList *TFormBaseDB::CreateListByValue(int ListMode, const QVariant &Value)
{
    const TFormClass *c = FormClass();
    return TPDList::CreateFor(c->GetPDListClass(), GetSession(), c->GetPDClass(), nullptr);
}

// Returning true marks the key as handled. Ctrl+Enter counts as handled even if the save was
// refused.
bool TFormBaseDB::FormKeyDown(QKeyEvent *Event)
{
    const bool enter = Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter;
    if (enter && (Event->modifiers() & Qt::ControlModifier) && !IgnoreCtrlEnter()) {
        btnOkClick();
        return true;
    }
    if (Event->matches(QKeySequence::Paste) && focusedFloatEdit()) {
        QClipboard *cb = QApplication::clipboard();
        const QString text = cb->text();
        if (!text.isEmpty()) {
            const QString fixed = withDecimalSeparator(text);
            // The clipboard is corrected before the editor pastes from it, and false lets the
            // paste go on. It is rewritten only when the text differs, since setText() drops the
            // other formats held there; the corrected text stays on it afterwards.
            if (fixed != text)
                cb->setText(fixed);
        }
        return false;
    }
    return TFormBase::FormKeyDown(Event);
}

bool TFormBaseDB::FormKeyPress(QKeyEvent *Event)
{
    const QString t = Event->text();
    // The other separator is replaced as it is typed: with a comma set, "." inserts ",". In a
    // read-only float editor the key is swallowed and nothing is inserted.
    if ((t == QLatin1String(".") || t == QLatin1String(",")) && t.at(0) != FormatSettings().DecimalSeparator) {
        if (TqdlDBEdit *e = focusedFloatEdit()) {
            if (!e->isReadOnly())
                e->insert(QString(FormatSettings().DecimalSeparator));
            return true;
        }
    }
    return TFormBase::FormKeyPress(Event);
}

void TFormBaseDB::changeEvent(QEvent *Event)
{
    // Minimizing a dialog takes the whole program to the task bar.
    if (Event->type() == QEvent::WindowStateChange && isMinimized() && !IsMDIChild() && ApplicationMainWindow())
        ApplicationMainWindow()->showMinimized();
    TFormBase::changeEvent(Event);
}

bool TFormBaseDB::eventFilter(QObject *Object, QEvent *Event)
{
    if (Object == BottomPanel && Event->type() == QEvent::MouseButtonDblClick) {
        BottomPanelDblClick();
        return true;
    }
    return TFormBase::eventFilter(Object, Event);
}

// Opens the reference book for an administrator, passing the class names of the record and of this
// form. The chosen value is not used afterwards.
void TFormBaseDB::BottomPanelDblClick()
{
    if (!IsAdministrator() || !EditObject || !FindRefBookNode(6113))
        return;
    QVariant value;
    try {
        ChooseFromRefBook(QStringLiteral("ID"), value, 6113, 1,
                          QVariantList{QString::fromLatin1(EditObject->metaObject()->className()),
                                       QString::fromLatin1(metaObject()->className())},
                          true);
    } catch (const EVeltraError &e) {
        Ui().message(e.message(), UiMessageKind::Error);
    }
}

// Returns the dialog's close code; without parameters or an object it returns mrCancel and no
// dialog appears. Params must outlive the call, because the form keeps the pointer.
int ShowEditDialog(const TFormClass *DialogClass, TParamsEdit *Params)
{
    if (!Params || !Params->Object)
        return mrCancel;
    // The unique_ptr destroys the dialog on every way out, exceptions included, although it also
    // has the main window as parent.
    std::unique_ptr<QObject> o(DialogClass->Create(ApplicationMainWindow(), QStringLiteral("DEF")));
    auto *dlg = qobject_cast<TFormBaseDB *>(o.get());
    if (!dlg)
        throw EVeltraError(DialogClass->ClassName() + QStringLiteral(" is not a TFormBaseDB"));
    dlg->SetParams(Params);
    dlg->Tree = Params->Tree;
    if (dlg->EditObject)
        dlg->EditObject->OnChange = [dlg](TFWObject *) { dlg->MarkModified(); };
    dlg->InitDialog();
    dlg->AfterInitDialog();
    // Filling the controls may touch the record, and in edit and view modes that must not count as
    // the user's change. In insert and copy modes the mark is kept, since TryOk answers mrCancel
    // for an unmodified record and would not save it.
    if (!dlg->KeepModifiedAfterInit() && (Params->EditMode == emEdit || Params->EditMode == emView) && dlg->EditObject)
        dlg->EditObject->SetModified(false);
    if (!Params->Caption.isEmpty())
        dlg->setWindowTitle(dlg->windowTitle() + QStringLiteral(" - ") + Params->Caption);
    int result = dlg->exec();
    if (result == mrNone)
        result = mrCancel;
    // Read after exec(), so a save made while the dialog ran is seen: the caller gets
    // mrSavedCancel and can tell this from a plain cancel.
    if (result == mrCancel && Params->SavedInDialog)
        result = mrSavedCancel;
    return result;
}

int ExecEditDialog(const TFormClass *DialogClass, TPDObject *Obj, int EditMode, const QVariant &Value, quint32 Flags,
                   TpdTree *Tree)
{
    // Lives on the stack until ShowEditDialog returns, which is as long as the dialog needs it.
    TParamsEdit p;
    p.Object = Obj;
    p.EditMode = EditMode;
    p.Value = Value;
    p.Flags = Flags;
    p.Tree = Tree;
    return ShowEditDialog(DialogClass, &p);
}

int ExecEditDialogSession(const TFormClass *DialogClass, TPDObject *Obj, int EditMode, TDMSession *Session,
                          const QVariant &Value, TPDObject *Master)
{
    TParamsEdit p;
    p.Object = Obj;
    p.EditMode = EditMode;
    p.Session = Session;
    p.Value = Value;
    p.Master = Master;
    return ShowEditDialog(DialogClass, &p);
}
